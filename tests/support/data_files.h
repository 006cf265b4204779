#pragma once
// Hostile stand-ins for the game's data files, and what a message about one must look like.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// Makes `path` something no loader should read: a pipe, a folder, or a link to an endless
// device.
enum class NotAFile { Fifo, Folder, EndlessDevice };
inline const char* NotAFileName(NotAFile k) {
    switch (k) {
        case NotAFile::Fifo:
            return "a FIFO";
        case NotAFile::Folder:
            return "a folder";
        case NotAFile::EndlessDevice:
            return "a link to /dev/zero";
    }
    return "?";
}
inline void MakeNotAFile(NotAFile k, const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    switch (k) {
        case NotAFile::Fifo:
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
            break;
        case NotAFile::Folder:
            ASSERT_TRUE(std::filesystem::create_directory(path, ec)) << path;
            break;
        case NotAFile::EndlessDevice:
            std::filesystem::create_symlink("/dev/zero", path, ec);
            ASSERT_FALSE(ec) << path;
            break;
    }
}
inline constexpr NotAFile kNotFiles[] = {NotAFile::Fifo, NotAFile::Folder, NotAFile::EndlessDevice};

// A file of `bytes` zero bytes that takes no room on disk.
inline void MakeSparseFile(const std::string& path, off_t bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(ftruncate(fd, bytes), 0);
    close(fd);
}

// A safety net while a test reads a FIFO: a reader stuck opening it (waiting for a writer) is
// let go after a few seconds by a writer that closes at once, so a faulty loader ends and the
// test fails on what it said instead of hanging.
class FifoNet {
public:
    explicit FifoNet(std::string path) : path_(std::move(path)), thread_([this] { Watch(); }) {}
    ~FifoNet() {
        {
            std::lock_guard<std::mutex> lock(mu_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    FifoNet(const FifoNet&) = delete;
    FifoNet& operator=(const FifoNet&) = delete;

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mu_);
        if (cv_.wait_for(lock, std::chrono::seconds(5), [this] { return stop_; })) return;
        while (!cv_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; })) {
            // Opens only while a reader has it open.
            const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) close(fd);
        }
    }
    std::string path_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;
};

// Empty when `err` is one line of at most `max` bytes with no control byte but its end.
inline std::string NotOneBoundedLine(const std::string& err, size_t max = 400) {
    const std::string head = "\"" + err.substr(0, 300) + "\"";
    if (err.empty() || err.back() != '\n') return "not one line: " + head;
    if (std::count(err.begin(), err.end(), '\n') != 1) return "more than one line: " + head;
    if (err.size() > max + 1) return "a line of " + std::to_string(err.size()) + " bytes";
    for (size_t i = 0; i + 1 < err.size(); ++i) {
        const auto c = static_cast<unsigned char>(err[i]);
        if (c < 0x20 || c == 0x7f) return "control byte " + std::to_string(c) + " in " + head;
    }
    return "";
}

}  // namespace testsupport

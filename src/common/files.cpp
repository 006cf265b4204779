/*
 * Writes a file under a hidden temporary name beside the target and renames it into place once
 * written and closed, so a failed write to a regular file leaves the old contents.
 */
#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace files {

std::string PartName(const std::string& path) {
    struct stat st {};
    // An existing target that is not a regular file, such as /dev/null, is its own part: it is
    // written directly, and Commit and Discard leave it alone.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return path;
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // For process 42, data/save.txt gives data/.save.txt.part-42; rename cannot cross filesystems,
    // hence the same directory.
    return dir + "." + name + ".part-" + std::to_string(static_cast<long>(getpid()));
}

bool Commit(const std::string& part, const std::string& path, std::string* error) {
    if (part == path) return true;
    if (std::rename(part.c_str(), path.c_str()) == 0) return true;
    // Saved before Discard, whose unlink may overwrite errno.
    const int err = errno;
    Discard(part, path);
    if (error) *error = std::strerror(err);
    return false;
}

void Discard(const std::string& part, const std::string& path) {
    if (part != path) unlink(part.c_str());
}

bool WriteAll(const std::string& path, std::string_view bytes, std::string* error) {
    const std::string part = PartName(path);
    auto fail = [&](int err) {
        Discard(part, path);
        if (error) *error = std::strerror(err);
        return false;
    };
    int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return false;  // nothing was made
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A zero return sets no errno, so EIO is reported.
            int err = n < 0 ? errno : EIO;
            close(fd);
            return fail(err);
        }
        done += static_cast<size_t>(n);
    }
    // Close can report a delayed write error, so it precedes the rename.
    if (close(fd) != 0) return fail(errno);
    return Commit(part, path, error);
}

}  // namespace files

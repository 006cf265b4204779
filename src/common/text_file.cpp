/*
 * Loads whole files into memory under a size cap, and turns arbitrary bytes into text fit for one
 * line of a message. ReadTextFile builds on ReadRegularFile; when a file is refused, `ok` stays
 * false and `problem` says why. QuoteForMessage steps through its input with Utf8Length, and
 * ReportOnce keeps a process-wide set of the lines already printed.
 */
#include "common/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

namespace text_file {

namespace {

FileText Refused(std::string problem, bool missing = false) {
    FileText f;
    f.problem = std::move(problem);
    f.missing = missing;
    return f;
}

// Length of the UTF-8 sequence at s[i]; 0 when the bytes there are no well-formed one.
size_t Utf8Length(std::string_view s, size_t i) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = at(i);
    size_t len;
    unsigned char lo = 0x80, hi = 0xbf;  // bounds of the second byte
    if (b >= 0xc2 && b <= 0xdf) {
        len = 2;
    } else if (b >= 0xe0 && b <= 0xef) {
        len = 3;
        // A smaller second byte would be an overlong form: E0 80 AF spells "/" in three bytes.
        if (b == 0xe0) lo = 0xa0;
        if (b == 0xed) hi = 0x9f;  // no surrogates
    } else if (b >= 0xf0 && b <= 0xf4) {
        len = 4;
        if (b == 0xf0) lo = 0x90;
        // F4 8F BF BF is U+10FFFF, the last code point.
        if (b == 0xf4) hi = 0x8f;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    if (at(i + 1) < lo || at(i + 1) > hi) return 0;
    for (size_t k = 2; k < len; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xbf) return 0;
    return len;
}

void AppendHex(std::string& out, unsigned char c) {
    char buf[5];
    std::snprintf(buf, sizeof buf, "\\x%02x", c);
    out += buf;
}

}  // namespace

FileText ReadRegularFile(const std::string& path, size_t cap) {
    // Not blocking: opening a pipe for reading would otherwise wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Saved first: strerror may change errno, and the order in which the arguments are
        // evaluated is not fixed.
        const int err = errno;
        return Refused(std::strerror(err), err == ENOENT);
    }
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0) return Refused(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return Refused("not a regular file");
    const std::string over = "over " + SizeName(cap);
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > cap) return Refused(over);
    FileText f;
    // One byte more than the size, so a file that has not grown ends without a resize: of 100
    // bytes, one read can fill 100 of 101 and the next returns 0.
    f.text.resize(static_cast<size_t>(st.st_size) + 1);
    size_t done = 0;
    // Reads to the end, one byte past the cap at most: the file may grow while it is read.
    while (true) {
        if (done == f.text.size()) {
            if (done > cap) return Refused(over);
            // `done` is at most `cap` here, so the buffer gains room. A read of zero bytes would
            // return 0 and pass for the end of the file.
            f.text.resize(std::min(cap + 1, done * 2 + 4096));
        }
        const ssize_t n = read(fd, f.text.data() + done, f.text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Refused(std::strerror(errno));
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    if (done > cap) return Refused(over);
    f.text.resize(done);
    f.ok = true;
    return f;
}

FileText ReadTextFile(const std::string& path, size_t cap) {
    FileText f = ReadRegularFile(path, cap);
    if (f.ok && f.text.compare(0, 3, "\xEF\xBB\xBF") == 0) f.text.erase(0, 3);
    return f;
}

std::string SizeName(size_t bytes) {
    // Just exact multiples get the larger unit: 1536 stays "1536 bytes". Zero is a multiple of
    // everything, hence the test that leaves it "0 bytes".
    if (bytes != 0 && bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes != 0 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string QuoteForMessage(std::string_view s, size_t max) {
    std::string out;
    size_t shown = 0;
    for (size_t i = 0; i < s.size(); ++shown) {
        // Tested before a character is added, so input of exactly `max` characters gets no "...".
        // An escape or a whole UTF-8 sequence counts as one.
        if (shown == max) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7f) {
            AppendHex(out, c);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const size_t len = Utf8Length(s, i); len == 0) {
            // One byte is escaped and decoding resumes at the next, which may start a valid
            // character.
            AppendHex(out, c);
        } else if (c == 0xc2 && static_cast<unsigned char>(s[i + 1]) < 0xa0) {
            // U+0080..U+009F: controls too, which some terminals obey.
            AppendHex(out, c);
            AppendHex(out, static_cast<unsigned char>(s[i + 1]));
            i += 2;
            continue;
        } else {
            out.append(s.substr(i, len));
            i += len;
            continue;
        }
        ++i;
    }
    return out;
}

bool ReportOnce(const std::string& line, std::string_view where) {
    static std::mutex mu;
    static std::set<std::pair<std::string, std::string>> told;
    {
        std::lock_guard<std::mutex> lock(mu);
        // The insertion is itself the test, so of two threads bringing the same line one prints
        // it.
        if (!told.emplace(std::string(where), line).second) return false;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    return true;
}

}  // namespace text_file

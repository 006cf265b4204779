/*
 * Writes a buffer through POSIX calls, looping because one write may accept only part of it, and
 * turns failure into false plus the strerror text.
 */
#include "common/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace files {

bool WriteAll(const std::string& path, std::string_view bytes, std::string* error) {
    auto fail = [&](int err) {
        if (error) *error = std::strerror(err);
        return false;
    };
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(errno);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Saved before close, which may overwrite errno; a zero-byte write counts as EIO so
            // the loop cannot spin.
            int err = n < 0 ? errno : EIO;
            close(fd);
            return fail(err);
        }
        done += static_cast<size_t>(n);
    }
    if (close(fd) != 0) return fail(errno);
    return true;
}

}  // namespace files

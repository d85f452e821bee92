/*
 * Opens, checks and reads whole files, reporting failure as false plus a reason for the caller's
 * message. The input checks and both readers go through openRegular, so they refuse the same
 * things; the output check looks only at the name and opens nothing.
 */
#include "sdk/host/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Opens without blocking (a pipe with no writer would wait for one), then
// checks what the name really is.
int openRegular(const std::string& path, uint64_t maxBytes, uint64_t* size, std::string* why) {
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal during the moment it
    // is open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *why = std::strerror(errno);
        return -1;
    }
    struct stat st {};
    // Asks about the open descriptor, not the path again, so the answer holds for the very file
    // that will be read even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        *why = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        *why = "is a folder, not a file";
    } else if (!S_ISREG(st.st_mode)) {
        *why = "is a pipe or a device, not a file";
    } else if (uint64_t(st.st_size) > maxBytes) {
        *why = "is " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(maxBytes) +
               " it may hold";
    } else {
        *size = uint64_t(st.st_size);
        // The caller owns the descriptor from here and must close it; the refusals above fall
        // through to the close below.
        return fd;
    }
    ::close(fd);
    return -1;
}

template <typename Buffer>
bool readWhole(const std::string& path, uint64_t maxBytes, Buffer* out, std::string* why) {
    uint64_t size = 0;
    const int fd = openRegular(path, maxBytes, &size, why);
    if (fd < 0) return false;
    // The buffer is untouched when opening fails, but after a read error it holds partly read
    // contents and must not be used.
    out->clear();
    out->resize(size);
    uint64_t got = 0;
    // The file may change while it is read: take what is there, up to the size seen.
    while (got < size) {
        const ssize_t n = ::read(fd, &(*out)[got], size - got);
        // A signal interrupted the read before any data came; try again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        got += uint64_t(n);
    }
    ::close(fd);
    // Cuts off the zero-filled tail when the file shrank, for example to 60 bytes after 100 were
    // seen.
    out->resize(got);
    return true;
}

}  // namespace

bool HostCheckRegularFile(const std::string& path, uint64_t maxBytes, std::string* why) {
    uint64_t size = 0;
    const int fd = openRegular(path, maxBytes, &size, why);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool HostCheckOutputFile(const std::string& path, std::string* why) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A name that does not exist yet is fine for an output; other stat errors are refused.
        if (errno == ENOENT) return true;
        *why = std::strerror(errno);
        return false;
    }
    if (S_ISREG(st.st_mode)) return true;
    *why = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is a pipe or a device, not a file";
    return false;
}

bool HostReadRegularFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* out, std::string* why) {
    return readWhole(path, maxBytes, out, why);
}

bool HostReadRegularText(const std::string& path, uint64_t maxBytes, std::string* out, std::string* why) {
    return readWhole(path, maxBytes, out, why);
}

/*
 * Serves disc files out of a host folder. A path is split into components, matched name by name
 * against the host tree, checked to still lie under the root, then opened as a descriptor kept in
 * the caller's record; reads and closes need only that record. The root, the current directory and
 * the table of start addresses are shared state behind one mutex. Until a usable root is chosen,
 * no path resolves.
 */
#include "sdk/dvd/dvd.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "sdk/host/host_options.h"
#include "sdk/os/os.h"

namespace fs = std::filesystem;

namespace {

struct DiscState {
    bool initialised = false;
    std::string root;               // canonical host folder
    std::vector<std::string> cwd;   // current directory, as disc components
    // Addresses begin at 1, so 0 stays free to mean "not open". Entries are not removed on close,
    // which keeps an address valid for later lookups.
    std::vector<std::string> starts;  // host paths by start address - 1
};

DiscState& Disc() {
    static DiscState d;
    return d;
}

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

// Splits a disc path into components relative to the disc's root, applying
// "." and "..". False when ".." would climb above the root.
bool Normalise(const char* path, const std::vector<std::string>& cwd, std::vector<std::string>& out) {
    out.clear();
    // Either slash makes a path absolute; otherwise it builds on cwd. With cwd {a, b}, "../c" pops
    // b and pushes c, giving {a, c}.
    if (*path != '/' && *path != '\\') out = cwd;
    std::string part;
    for (const char* p = path;; ++p) {
        // The terminator counts as a separator so that the last component is handled too. Doubled
        // or trailing slashes give empty parts, which are dropped.
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (part == "..") {
                if (out.empty()) return false;
                out.pop_back();
            } else if (!part.empty() && part != ".") {
                out.push_back(part);
            }
            part.clear();
            if (*p == '\0') break;
        } else {
            part += *p;
        }
    }
    return true;
}

// Finds one component in a host folder, exactly or else ignoring case.
bool FindEntry(const fs::path& dir, const std::string& name, fs::path& found) {
    std::error_code ec;
    fs::path exact = dir / name;
    // The link itself is tested, not its target, so a dangling link counts as found here and fails
    // later in fs::canonical.
    if (fs::exists(fs::symlink_status(exact, ec))) {
        found = exact;
        return true;
    }
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (strcasecmp(entry.c_str(), name.c_str()) == 0) {
            found = it->path();
            return true;
        }
    }
    return false;
}

// The caller must hold Lock(), which is not recursive. hostPath may be null and is written only on
// success.
bool ResolveLocked(const char* discPath, std::string* hostPath) {
    DiscState& d = Disc();
    if (!discPath || d.root.empty()) return false;
    std::vector<std::string> parts;
    if (!Normalise(discPath, d.cwd, parts)) return false;
    fs::path cur = d.root;
    for (const std::string& part : parts) {
        fs::path next;
        if (!FindEntry(cur, part, next)) return false;
        cur = next;
    }
    // A link inside the disc folder must not lead out of it.
    std::error_code ec;
    const fs::path real = fs::canonical(cur, ec);
    if (ec) return false;
    const std::string r = real.string();
    // The added "/" keeps a sibling out: with root "/x/disc", "/x/disc2/f" shares the prefix
    // "/x/disc" but not "/x/disc/".
    if (r != d.root && r.compare(0, d.root.size() + 1, d.root + "/") != 0) return false;
    if (hostPath) *hostPath = r;
    return true;
}

void SetRootLocked(const std::string& dir) {
    DiscState& d = Disc();
    std::error_code ec;
    const fs::path real = fs::canonical(dir, ec);
    const bool found = !ec;
    const bool folder = found && fs::is_directory(real, ec);
    // A bad folder leaves the root empty, which ResolveLocked refuses, yet still counts as chosen,
    // so a later DVDInit does not replace it.
    d.root = folder ? real.string() : std::string();
    d.cwd.clear();
    d.initialised = true;
    if (!found) OSReport("DVD: disc folder '%s' not found\n", dir.c_str());
    else if (!folder) OSReport("DVD: '%s' is not a disc folder (a file, a pipe or a device)\n", dir.c_str());
}

}  // namespace

void DVDInit() {
    std::lock_guard<std::mutex> g(Lock());
    if (Disc().initialised) return;
    std::string dir = HostGetOptions().disc;
    if (dir.empty()) {
        const char* env = std::getenv("HOST_DISC");
        dir = env && *env ? env : "disc";
    }
    SetRootLocked(dir);
}

void DVDSetRootDir(const char* hostDir) {
    std::lock_guard<std::mutex> g(Lock());
    SetRootLocked(hostDir ? hostDir : "");
}

const std::string& DVDGetRootDir() { return Disc().root; }

bool DVDHostDiscChosen() {
    std::lock_guard<std::mutex> g(Lock());
    return Disc().initialised;
}

bool DVDResolvePath(const char* discPath, std::string* hostPath) {
    std::lock_guard<std::mutex> g(Lock());
    return ResolveLocked(discPath, hostPath);
}

std::string DVDGetHostPathOfStartAddr(u32 startAddr) {
    std::lock_guard<std::mutex> g(Lock());
    const auto& s = Disc().starts;
    if (startAddr == 0 || startAddr > s.size()) return {};
    return s[startAddr - 1];
}

BOOL DVDOpen(const char* fileName, DVDFileInfo* fileInfo) {
    if (!fileInfo) return FALSE;
    std::string host;
    {
        // The lock must be released before DVDHostOpenResolved, which takes it again itself.
        std::lock_guard<std::mutex> g(Lock());
        if (!ResolveLocked(fileName, &host)) return FALSE;
    }
    return DVDHostOpenResolved(fileName, host, fileInfo);
}

BOOL DVDHostOpenResolved(const char* fileName, const std::string& host, DVDFileInfo* fileInfo) {
    if (!fileInfo) return FALSE;
    // Opening a pipe or a device can wait for ever: only regular files are
    // opened, without blocking, and never with the disc lock held.
    struct stat st{};
    if (::stat(host.c_str(), &st) != 0) return FALSE;
    int fd = -1;
    if (S_ISREG(st.st_mode)) fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // The path may name something else by the time it is opened, so the descriptor is checked
    // again. This also refreshes st, so the size below belongs to the file actually opened.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    if (!S_ISREG(st.st_mode)) {
        OSReport("DVD: %s is not a regular file; not opened\n", fileName);
        return FALSE;
    }
    if (fd < 0) return FALSE;
    // Read lengths and offsets are s32, so a larger file could not be addressed in full.
    if (st.st_size > 0x7FFFFFFF) {
        OSReport("DVD: %s is larger than a disc file can be; not opened\n", fileName);
        ::close(fd);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(Lock());
    auto& starts = Disc().starts;
    u32 start = 0;
    // Reopening a host file gives its earlier address: files A, B, A get 1, 2, 1.
    for (size_t i = 0; i < starts.size() && !start; ++i)
        if (starts[i] == host) start = static_cast<u32>(i + 1);
    if (!start) {
        starts.push_back(host);
        start = static_cast<u32>(starts.size());
    }
    // Everything the caller had put in the record is cleared, callback and user data included. A
    // failed open returns earlier and leaves the record as it was.
    std::memset(fileInfo, 0, sizeof(*fileInfo));
    fileInfo->startAddr = start;
    fileInfo->length = static_cast<u32>(st.st_size);
    fileInfo->hostFd = fd;
    fileInfo->cb.state = DVD_STATE_END;
    return TRUE;
}

BOOL DVDClose(DVDFileInfo* fileInfo) {
    // A zero-filled record has hostFd 0, which is a valid descriptor; the startAddr test keeps it
    // from being closed.
    if (!fileInfo || fileInfo->hostFd < 0 || fileInfo->startAddr == 0) return FALSE;
    ::close(fileInfo->hostFd);
    fileInfo->hostFd = -1;
    fileInfo->startAddr = 0;
    return TRUE;
}

s32 DVDReadPrio(DVDFileInfo* fileInfo, void* addr, s32 length, s32 offset, s32 prio) {
    (void)prio;
    if (!fileInfo || fileInfo->hostFd < 0 || fileInfo->startAddr == 0 || !addr || length < 0 ||
        offset < 0 || static_cast<u32>(offset) > fileInfo->length)
        return DVD_RESULT_FATAL_ERROR;
    const u32 avail = fileInfo->length - static_cast<u32>(offset);
    // For a 100-byte file, offset 96 and length 32 give avail 4 and want 4; the other 28 bytes are
    // zeroed and 32 is returned. An offset equal to the file length gives all zeros.
    const u32 want = static_cast<u32>(length) < avail ? static_cast<u32>(length) : avail;
    u8* dst = static_cast<u8*>(addr);
    u32 done = 0;
    while (done < want) {
        const ssize_t n = ::pread(fileInfo->hostFd, dst + done, want - done, offset + static_cast<off_t>(done));
        // Zero here means the host file ended before the length recorded at open. The buffer may
        // already be partly filled.
        if (n <= 0) return DVD_RESULT_FATAL_ERROR;
        done += static_cast<u32>(n);
    }
    std::memset(dst + want, 0, static_cast<u32>(length) - want);
    return length;
}

BOOL DVDChangeDir(const char* dirName) {
    std::lock_guard<std::mutex> g(Lock());
    DiscState& d = Disc();
    std::vector<std::string> parts;
    std::string host;
    // Normalise supplies the components to keep, ResolveLocked proves they exist inside the disc.
    // cwd changes only after every check, so a failure leaves it alone.
    if (!dirName || !Normalise(dirName, d.cwd, parts) || !ResolveLocked(dirName, &host)) return FALSE;
    std::error_code ec;
    if (!fs::is_directory(host, ec)) return FALSE;
    d.cwd = parts;
    return TRUE;
}

BOOL DVDGetCurrentDir(char* path, u32 maxLen) {
    if (!path || maxLen == 0) return FALSE;
    std::lock_guard<std::mutex> g(Lock());
    std::string p = "/";
    for (size_t i = 0; i < Disc().cwd.size(); ++i) {
        if (i) p += '/';
        p += Disc().cwd[i];
    }
    // The terminator needs room too: "/a/b" takes a maxLen of at least 5. When it does not fit,
    // nothing is written.
    if (p.size() + 1 > maxLen) return FALSE;
    std::memcpy(path, p.c_str(), p.size() + 1);
    return TRUE;
}

/*
 * Wraps the tools' file access so that a failure comes back as a message that names the path.
 * Reading goes through the host's checked readers with a size limit, and writing checks the target
 * first and then reports errors from each stage of the write. SafeFileName looks only at the
 * name's text and does not touch the disk.
 */
#include "tools/common/tool_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "sdk/host/host_file.h"

namespace toolfiles {

bool ReadInput(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* out, std::string* why) {
    std::string reason;
    if (HostReadRegularFile(path, maxBytes, out, &reason)) return true;
    *why = path + ": " + reason;
    return false;
}

bool ReadInputText(const std::string& path, uint64_t maxBytes, std::string* out, std::string* why) {
    std::string reason;
    if (HostReadRegularText(path, maxBytes, out, &reason)) return true;
    *why = path + ": " + reason;
    return false;
}

bool ReadDescription(const std::string& path, std::string* out, std::string* why) {
    if (!ReadInputText(path, kMaxTextBytes, out, why)) return false;
    // White space alone counts as empty. The text read stays in out even when it is refused.
    if (out->find_first_not_of(" \t\r\n") != std::string::npos) return true;
    *why = path + ": is empty: nothing to build";
    return false;
}

bool PrepareOutputDir(const std::string& dir, std::string* why) {
    std::error_code ec;
    // The error is not looked at here: the folder may already be there, and the next line decides
    // by what exists afterwards.
    std::filesystem::create_directories(dir, ec);
    if (std::filesystem::is_directory(dir, ec)) return true;
    *why = dir + (std::filesystem::exists(dir, ec) ? ": is a file, not a folder" : ": cannot make the folder");
    return false;
}

bool SafeFileName(const std::string& name, std::string* why) {
    if (name.empty()) *why = "an empty name";
    else if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        *why = "name '" + name + "' holds a path separator";
    else if (name.find("..") != std::string::npos) *why = "name '" + name + "' holds '..'";
    else return true;
    return false;
}

bool WriteOutput(const std::string& path, const void* data, size_t size, std::string* why) {
    std::string reason;
    // Must come before fopen, because "wb" empties an existing file as soon as it opens.
    if (!HostCheckOutputFile(path, &reason)) {
        *why = path + ": " + reason;
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *why = path + ": " + std::strerror(errno);
        return false;
    }
    // An empty output skips fwrite, so data may be null when size is 0.
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    // Buffered bytes may fail to reach the file only now. The call stands left of && so that it
    // runs even after a short write.
    ok = std::fflush(f) == 0 && ok;
    // Kept here because fclose can change errno.
    const int err = errno;
    // Closes the file whether or not the write worked; a failed close also makes the output fail.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) *why = path + ": cannot write: " + std::strerror(err ? err : errno);
    return ok;
}

}  // namespace toolfiles

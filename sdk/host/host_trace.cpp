/*
 * Keeps one trace file open for the run and writes it line by line, using an environment variable
 * to tell a restarted program to append.
 */
#include "sdk/host/host_trace.h"

#include "sdk/host/host_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
std::FILE* sTrace = nullptr;
std::string sPath;
}  // namespace

bool hostTraceStart(const std::string& path, std::string* why) {
    if (!HostCheckOutputFile(path, why)) return false;
    const char* carried = std::getenv(kHostTraceAppendEnv);
    // Appends only when the variable holds this same path; otherwise the file starts empty.
    const bool append = carried && path == carried;
    std::FILE* f = std::fopen(path.c_str(), append ? "a" : "w");
    if (!f) {
        if (why) *why = std::strerror(errno);
        return false;
    }
    // The old trace is closed only once the new file is open, so a failed start leaves it running.
    if (sTrace) std::fclose(sTrace);
    sTrace = f;
    sPath = path;
    setenv(kHostTraceAppendEnv, path.c_str(), 1);
    return true;
}

bool hostTraceActive() { return sTrace != nullptr; }

void hostTraceLine(const char* format, ...) {
    if (!sTrace) return;
    va_list args;
    va_start(args, format);
    const int n = std::vfprintf(sTrace, format, args);
    va_end(args);
    // Flushed a line at a time: the run may end at any frame.
    if (n < 0 || std::fputc('\n', sTrace) == EOF || std::fflush(sTrace) != 0) {
        std::fprintf(stderr, "trace: no more lines are written to %s\n", sPath.c_str());
        std::fclose(sTrace);
        // With no file, hostTraceActive turns false and later lines return early.
        sTrace = nullptr;
    }
}

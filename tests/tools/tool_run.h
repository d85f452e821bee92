#pragma once
// Runs a command line for the tool tests: its exit status and what it printed
// on standard output (redirect standard error in the command to see it); and
// reads back what a tool wrote.
#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tooltest {

struct Result {
    int status;  // -1 when it did not exit normally
    std::string out;
};

inline Result RunCommand(const std::string& cmd) {
    Result r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 512> buf;
    while (std::fgets(buf.data(), int(buf.size()), p)) r.out += buf.data();
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The exit status of a tool of the build run with the arguments, its output
// discarded.
inline int ToolStatus(const std::string& tool, const std::string& args) {
    return RunCommand(std::string(TEST_TOOLS_DIR) + "/" + tool + " " + args + " >/dev/null 2>&1").status;
}

// A whole file's bytes (none when it cannot be read).
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// The big-endian 32-bit field at `at`.
inline uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

}  // namespace tooltest

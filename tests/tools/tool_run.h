#pragma once
// Runs a command line for the tool tests: its exit status and what it printed
// on standard output (redirect standard error in the command to see it).
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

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

}  // namespace tooltest

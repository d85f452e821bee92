/*
 * Carries a reset out by replacing the running process. OSResetSystem builds an OSHostRestart from
 * the host options, the frames left and the boot position in sReset, then gives it to the hook if
 * one is set, otherwise to execProgram. Memory does not survive execv, so the reset code and the
 * host counters travel in environment variables, and OSGetResetCode picks the code up on the other
 * side. OSSetBootDol has to come before the reset it is meant for, because each boot position
 * serves one reset.
 */
#include "sdk/os/os_reset.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "sdk/dvd/dvd.h"
#include "sdk/host/host_backend.h"
#include "sdk/host/host_input.h"
#include "sdk/host/host_clock.h"
#include "sdk/host/host_video.h"
#include "sdk/host/host_options.h"
#include "sdk/host/host_quit.h"
#include "sdk/os/os.h"
#include "sdk/pad/pad.h"

namespace {

// bootOffset counts only while bootSet is true, since 0 is also its default. codeRead means code
// is settled and the environment is not consulted again.
struct ResetState {
    bool codeRead = false;
    u32 code = 0;
    bool bootSet = false;
    u32 bootOffset = 0;
    OSHostRestartHook hook = nullptr;
};

ResetState sReset;

// Each byte is widened to u32 before its shift, so the top byte reaches bit 31 without signed
// overflow: 50 52 47 31 gives 0x50524731.
u32 be32(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | u32(p[3]); }

std::filesystem::path selfDir() {
    // The error_code overload reports an unreadable link instead of throwing; the working
    // directory then stands in.
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

// The game program is installed beside this one (or in its own build folder
// next to ours).
std::string findGameProgram() {
    const std::filesystem::path dir = selfDir();
    // From /b/tool the candidates are /b/tool/game, then /b/game/game.
    for (const auto& p : {dir / "game", dir.parent_path() / "game" / "game"}) {
        std::error_code ec;
        // Execute permission alone would also accept a directory named game, hence the regular
        // file test. An empty result means neither candidate can be run.
        if (std::filesystem::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

// Options carried into the next program. The frame budget carries on, so a
// --frames run ends after that many frames in all.
std::vector<std::string> carriedArgs(bool game, long framesLeft) {
    HostOptions next = HostGetOptions();
    next.disc = DVDGetRootDir();
    // OSResetSystem exits before a spent budget gets here, so 0 can only mean that no budget was
    // set, which is passed on as -1.
    next.frames = framesLeft > 0 ? framesLeft : -1;
    if (game) next.input.clear();
    return HostOptionArgs(next);
}

// Reads the counters into the environment before the backends close, then replaces the process.
// Returning is not possible: it ends in the new program, in HostExit or in the panic.
[[noreturn]] void execProgram(const OSHostRestart& r) {
    setenv(kOSResetCodeEnv, std::to_string(r.resetCode).c_str(), 1);
    setenv(kHostInputFrameEnv, std::to_string(HostInputCurrentFrame()).c_str(), 1);
    setenv(kHostVideoFrameEnv, std::to_string(hostVideoFrameCount()).c_str(), 1);
    setenv(kHostClockEnv, std::to_string(HostClockNow()).c_str(), 1);
    // A clean end asked for (a signal, the window closed) wins over the restart.
    if (HostQuitRequested()) HostExit(0);
    HostBackendsCloseForRestart();
    // execv throws away unwritten stdio buffers, so they are flushed first.
    std::fflush(nullptr);
    std::vector<char*> argv;
    // The pointers borrow the strings in r, which outlive the call. execv needs the program as
    // argv[0] and a null pointer at the end.
    argv.push_back(const_cast<char*>(r.program.c_str()));
    for (const auto& s : r.args) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    execv(r.program.c_str(), argv.data());
    // Reached only when execv failed, so errno still tells why.
    OSPanic(__FILE__, __LINE__, "cannot start %s: %s", r.program.c_str(), std::strerror(errno));
}

// The boot file's bytes, or false with a reason.
bool readBootImage(u32 offset, std::vector<u8>* data, std::string* why) {
    const std::string path = DVDGetHostPathOfStartAddr(offset);
    if (path.empty()) {
        *why = "no file at that disc position";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = "file cannot be read";
        return false;
    }
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

// byteCount is how much can be read at b and fileLength the length of the whole file, so the
// header can be checked before the rest is loaded. out may be null and is written only on success.
bool OSParseBootHeader(const u8* b, u32 byteCount, u32 fileLength, OSBootHeader* out) {
    if (!b || byteCount < kOSBootHeaderSize) return false;
    OSBootHeader h{be32(b), be32(b + 4), be32(b + 8), be32(b + 12), be32(b + 16)};
    if (h.magic != kOSBootImageMagic || h.imageSize != fileLength) return false;
    if (h.sectionCount == 0 || h.sectionCount > kOSBootMaxSections) return false;
    // The offset is compared with fileLength before the subtraction, which could otherwise wrap.
    // Two sections take 32 bytes, so with the table at 32 the file needs at least 64.
    if (h.sectionTable < kOSBootHeaderSize || h.sectionTable > fileLength ||
        u64(h.sectionCount) * 16 > u64(fileLength - h.sectionTable))
        return false;
    if (out) *out = h;
    return true;
}

bool OSCheckBootImage(const u8* data, size_t size, std::string* why) {
    auto fail = [why](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    // Has to precede the casts to u32 below, which would cut a larger size down to a plausible
    // one.
    if (size > 0xFFFFFFFFu) return fail("image too large");
    OSBootHeader h{};
    if (!OSParseBootHeader(data, u32(size), u32(size), &h)) return fail("bad program header");
    bool entryInText = false;
    for (u32 i = 0; i < h.sectionCount; ++i) {
        // The header check has already shown that the whole table lies inside data, so these reads
        // stay in bounds.
        const u8* s = data + h.sectionTable + 16 * i;
        const u32 kind = be32(s), off = be32(s + 4), addr = be32(s + 8), len = be32(s + 12);
        if (kind != kOSBootSectionText && kind != kOSBootSectionData) return fail("unknown section kind");
        // The sums are made in 64 bits, because offset plus length can pass the u32 range and wrap
        // to a small value.
        if (off < kOSBootHeaderSize || u64(off) + len > size) return fail("section outside the file");
        if (u64(addr) + len > 0x100000000ull) return fail("section outside the address space");
        // The end is exclusive: a section at 0x1000 of length 0x100 holds entry 0x10FF but not
        // 0x1100. An empty section holds none.
        if (kind == kOSBootSectionText && h.entry >= addr && u64(h.entry) < u64(addr) + len) entryInText = true;
    }
    if (!entryInText) return fail("entry outside the text sections");
    return true;
}

void OSResetSystem(int reset, u32 resetCode, BOOL forceMenu) {
    (void)forceMenu;
    OSHostRestart r;
    r.reset = reset;
    r.resetCode = resetCode;
    const HostOptions& o = HostGetOptions();
    long framesLeft = 0;
    // With a budget of 100 and 40 frames run, 60 are carried on. Once none are left the reset ends
    // the program instead of restarting it.
    if (o.frames > 0) {
        framesLeft = o.frames - HostFrameCount();
        if (framesLeft <= 0) {
            HostBackendsClose();
            std::exit(0);
        }
    }
    if (reset == OS_RESET_SHUTDOWN) {
        HostBackendsClose();
        std::exit(0);
    }
    if (sReset.bootSet) {
        // Cleared before the image is checked, so a refused image is not tried again at the next
        // reset when a hook lets this process go on.
        sReset.bootSet = false;
        std::vector<u8> image;
        std::string why;
        // The second test runs only if the file was read, so why holds the reason of whichever
        // step failed.
        if (readBootImage(sReset.bootOffset, &image, &why) && OSCheckBootImage(image.data(), image.size(), &why)) {
            r.bootGame = true;
            r.program = findGameProgram();
            if (r.program.empty()) OSPanic(__FILE__, __LINE__, "no game program installed beside this one");
            r.args = carriedArgs(true, framesLeft);
            // A booted game starts with code 0, whatever code the caller passed.
            r.resetCode = 0;
            OSReport("boot: starting the game from %s\n", DVDGetRootDir().c_str());
        } else {
            OSReport("boot: program image refused (%s); restarting\n", why.c_str());
        }
    }
    if (!r.bootGame) {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        r.program = exe.string();
        r.args = carriedArgs(false, framesLeft);
        OSReport("reset: %s restart, code %u\n", reset == OS_RESET_HOTRESET ? "hot" : "plain", resetCode);
    }
    // With a hook set, neither the motor command nor the process is touched, and the caller gets
    // control back.
    if (sReset.hook) {
        sReset.hook(r);
        return;
    }
    PADControlMotor(0, PAD_MOTOR_STOP_HARD);
    execProgram(r);
}

u32 OSGetResetCode() {
    if (!sReset.codeRead) {
        sReset.codeRead = true;
        // Decimal text, as execProgram writes it. Without the variable the code stays 0.
        if (const char* v = std::getenv(kOSResetCodeEnv)) sReset.code = u32(std::strtoul(v, nullptr, 10));
    }
    return sReset.code;
}

// Only records the position; the file is read and checked at the reset. A later call replaces an
// earlier one.
void OSSetBootDol(u32 dolOffset) {
    sReset.bootSet = true;
    sReset.bootOffset = dolOffset;
}

BOOL OSGetResetButtonState() { return HostInputResetButton() ? TRUE : FALSE; }

void OSHostSetRestartHook(OSHostRestartHook hook) { sReset.hook = hook; }

void OSHostResetBootState() {
    OSHostRestartHook hook = sReset.hook;
    sReset = ResetState{};
    sReset.hook = hook;
    // Marks the code as read, so it stays 0 instead of coming from the environment again.
    sReset.codeRead = true;
}

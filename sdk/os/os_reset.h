#pragma once
// Console reset and program boot. On the host a reset starts the program
// again as a new process (same options, the disc now in the drive), keeping
// the reset code; a boot starts the `game` program installed beside this one
// with the disc in the drive, once the boot file's program image checks out.
#include <string>
#include <vector>

#include "sdk/os/os_types.h"

inline constexpr int OS_RESET_RESTART = 0;
inline constexpr int OS_RESET_HOTRESET = 1;
inline constexpr int OS_RESET_SHUTDOWN = 2;

// Does not return unless a host restart hook (tests) returns.
void OSResetSystem(int reset, u32 resetCode, BOOL forceMenu);
// The code the last reset passed on (0 after power-on).
u32 OSGetResetCode();
// Names the disc position of the program the next reset boots.
void OSSetBootDol(u32 dolOffset);
// TRUE while the reset button is held.
BOOL OSGetResetButtonState();

// --- boot program image ----------------------------------------------------
// Big-endian. A 32-byte header, then a table of sections inside the file:
//   0 magic "PRG1", 4 image size (the file's length), 8 entry address,
//   12 section count (1-16), 16 section table offset (>= 32), 20-31 zero;
//   each section: kind (1 text, 2 data), file offset, load address, size.
inline constexpr u32 kOSBootImageMagic = 0x50524731;  // "PRG1"
inline constexpr u32 kOSBootHeaderSize = 32;
inline constexpr u32 kOSBootMaxSections = 16;
inline constexpr u32 kOSBootSectionText = 1;
inline constexpr u32 kOSBootSectionData = 2;

struct OSBootHeader {
    u32 magic, imageSize, entry, sectionCount, sectionTable;
};
// Checks what the header alone can tell: magic, the size against the file's
// length, the section count and that the table lies inside the file.
bool OSParseBootHeader(const u8* bytes, u32 byteCount, u32 fileLength, OSBootHeader* out);
// The whole image: header, every section inside the file, the entry inside a
// text section. why gets the reason when it fails.
bool OSCheckBootImage(const u8* data, size_t size, std::string* why);

// --- host side -------------------------------------------------------------
struct OSHostRestart {
    int reset = OS_RESET_RESTART;   // the kind OSResetSystem was asked for
    bool bootGame = false;          // the game program instead of this one
    std::string program;            // host program started
    std::vector<std::string> args;  // its arguments (argv[1]...)
    u32 resetCode = 0;
};
// Tests see the restart instead of the process being replaced.
typedef void (*OSHostRestartHook)(const OSHostRestart& restart);
void OSHostSetRestartHook(OSHostRestartHook hook);
// Environment variable that carries the reset code into the new process.
inline constexpr const char* kOSResetCodeEnv = "HOST_RESET_CODE";
// Forgets a boot position and the reset code read (tests).
void OSHostResetBootState();

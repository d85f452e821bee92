// The buffered disc files under any sequence of seeks, reads and line reads:
// every byte delivered matches the file, and the position stays in range.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_scratch.h"
#include "platform/memory/iHeapHooks.h"
#include "platform/memory/iMemMgr.h"
#include "platform/system/iDlFile.h"
#include "sdk/gx/gx_misc.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> sData;
std::string sBase;

void WriteSeeds(const char* dir) {
    const std::vector<std::vector<uint8_t>> seeds = {
        {0, 0x10, 0x00, 1, 0x40, 0x00},           // read, seek, read
        {2, 0x28, 0x00, 0, 0x00, 0x50, 1, 0x20},  // line read after a seek
        {0, 0xFF, 0xFF, 3, 0x01, 0x00, 0, 0x40},  // big read, seek from the end
    };
    int i = 0;
    for (const auto& s : seeds)
        std::ofstream(fs::path(dir) / ("seed" + std::to_string(i++)), std::ios::binary)
            .write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sBase = FuzzScratchDir("dl_file");
    const char* base = sBase.c_str();
    // Text with newlines and carriage returns across several buffers.
    sData.resize(3 * kDlBufferSize + 777);
    // Newlines are tested first, so byte 0 is one, and no line has more than 96 bytes before its
    // newline. The other bytes follow from their position, so data delivered from a wrong offset
    // is likely to show up in the compare.
    for (size_t i = 0; i < sData.size(); ++i) sData[i] = i % 97 == 0 ? '\n' : i % 89 == 0 ? '\r' : 'a' + i % 26;
    std::ofstream(fs::path(base) / "FILE.BIN", std::ios::binary)
        .write(reinterpret_cast<const char*>(sData.data()), static_cast<std::streamsize>(sData.size()));
    DVDSetRootDir(base);
    iMemInit();
    ConsoleInitMemorySystem(&MemoryFunctions);
    // Static, so the address given to the engine stays valid after this function returns.
    static RwDeviceConfig cfg{&GXPal528IntDf, 0, 0x40000};
    RwEngineOpenParams params{&cfg};
    // The order is held by the short circuit: engine set up, file system installed, engine opened.
    if (!RwEngineInit(&MemoryFunctions, 0, 0) || !ConsoleInstallFileSystem() || !RwEngineOpen(&params)) std::abort();
    if (const char* dir = std::getenv("FUZZ_WRITE_SEEDS")) WriteSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    void* f = dlFopen("FILE.BIN", "rb");
    if (!f) std::abort();
    // Holds the largest read, 4 * kDlBufferSize - 1 bytes, plus up to 31 bytes of alignment and
    // the one-byte offset.
    static std::vector<uint8_t> out(5 * kDlBufferSize + 64);
    const long len = static_cast<long>(sData.size());
    // Three bytes make a step: the operation, then its argument, high byte first. Bytes 0x10 0x00
    // give 4096 * 3 = 12288. One or two bytes left over are ignored.
    for (size_t i = 0; i + 3 <= size; i += 3) {
        const int op = data[i] % 4;
        const long arg = (data[i + 1] << 8 | data[i + 2]) * 3;
        const long pos = dlFtell(f);
        if (op == 0 || op == 3) {
            // Reads land at an offset that is sometimes 32-byte aligned.
            uint8_t* aligned = out.data() + (32 - reinterpret_cast<uintptr_t>(out.data()) % 32) % 32;
            // Operation 3 reads to an aligned address, operation 0 to one that is a byte off.
            uint8_t* dst = op == 3 ? aligned : aligned + 1;
            const size_t want = static_cast<size_t>(arg % (4 * kDlBufferSize));
            const size_t got = dlFread(dst, 1, want, f);
            // A read is short only at the end: 100 bytes before it, a request for 500 must give
            // 100. The range check closing each step keeps len - pos from going negative.
            const size_t expect = std::min<long>(static_cast<long>(want), len - pos);
            if (got != expect || std::memcmp(dst, sData.data() + pos, got) != 0) std::abort();
        } else if (op == 1) {
            const int whence = data[i + 1] % 3;
            // Offsets run from -98304 to 98301, so targets fall before the start and past the end
            // as well.
            const long offset = arg - 3 * 0x8000;
            const long base = whence == 0 ? 0 : whence == 1 ? pos : len;
            const long target = base + offset;
            const int r = dlFseek(f, offset, whence);
            // A seek succeeds exactly when the target lies in 0 to len, the end included. A
            // refused one must leave the position where it was.
            if ((target >= 0 && target <= len) != (r == 0)) std::abort();
            if (dlFtell(f) != (r == 0 ? target : pos)) std::abort();
        } else {
            char line[300];
            const int n = static_cast<int>(arg % sizeof(line));
            // n is a multiple of 3 from 0 to 297. A line returned must fit in n with its
            // terminator, so for n = 0 any line at all fails.
            if (dlFgets(line, n, f) && std::strlen(line) >= static_cast<size_t>(n)) std::abort();
        }
        if (dlFtell(f) < 0 || dlFtell(f) > len) std::abort();
    }
    dlFclose(f);
    return 0;
}

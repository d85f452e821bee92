// What the launcher reads from outside: TGA images, the boot file's program
// image and scripted input. The first byte picks the reader; whatever the
// rest holds, each reader refuses it or stays inside what it was given.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/gfx/gfx_nativemap.h"
#include "launcher/memx.h"
#include "launcher/screens/states.h"
#include "sdk/host/host_input.h"
#include "sdk/os/os_reset.h"

namespace {

// Backing store for the heap and the scratch area. The launcher's allocators point into both, so
// neither may be resized after start-up.
std::vector<uint8_t> sArea, sScratch;
sMEMX sHeap;

// High byte first: 0x80003104 is stored as 80 00 31 04. The caller must leave four bytes from
// `at`.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

void writeSeed(const char* dir, const std::string& name, uint8_t kind, const uint8_t* data, size_t size) {
    std::ofstream out(std::filesystem::path(dir) / name, std::ios::binary);
    out.put(char(kind));
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

void writeSeeds(const char* dir) {
    writeSeed(dir, "tga_rgba", 0, KVR_BUTTONS_A_ALPHAtga, KVR_BUTTONS_A_ALPHAtga_size);
    writeSeed(dir, "tga_rgb", 1, KVR_BUTTONS_STICK_ALPHAtga, 64);
    // A whole image in 96 bytes: a 32-byte header, one 16-byte section entry at 32, and 48 bytes
    // of section data at 48. The entry point 0x80003104 lies in the section placed at 0x80003100.
    std::vector<uint8_t> img(96, 0);
    put32(img, 0, kOSBootImageMagic);
    put32(img, 4, 96);
    put32(img, 8, 0x80003104);
    put32(img, 12, 1);
    put32(img, 16, 32);
    put32(img, 32, kOSBootSectionText);
    put32(img, 36, 48);
    put32(img, 40, 0x80003100);
    put32(img, 44, 48);
    writeSeed(dir, "boot", 3, img.data(), img.size());
    const std::string script = "0 pad 0 A+START 30 -20\n5 drive open\n6 drive insert other\n7 reset press\n";
    writeSeed(dir, "script", 4, reinterpret_cast<const uint8_t*>(script.data()), script.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sArea.resize(8u << 20);
    // The start moves up to a 32-byte boundary, by at most 31 bytes; the size is 64 less than the
    // area, so the heap still ends inside it.
    memxInitialize(&sHeap, sArea.data() + (32 - reinterpret_cast<uintptr_t>(sArea.data()) % 32) % 32,
                   (8u << 20) - 64, 32, "fuzz");
    sScratch.resize(1228800);
    memxScratchCreate(sScratch.data(), uint32_t(sScratch.size()));
    pGCMemx = &sHeap;
    if (const char* dir = std::getenv("FUZZ_WRITE_SEEDS")) writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // 0 to 2 are the TGA kinds, 3 is the boot image and 4 the script.
    const uint8_t kind = data[0] % 5;
    // A copy of exactly the bytes given, so reading past them is caught.
    std::vector<uint8_t> rest(data + 1, data + size);
    const uint8_t* p = rest.empty() ? nullptr : rest.data();
    if (kind <= 2) {
        sGCMap* map = gfxCreateMapFromTGAFile(p, uint32_t(rest.size()), GFX_TGA_KIND(kind));
        if (map) {
            // Freed for each image accepted, or the heap would fill up over many inputs.
            void* block = map->m_pTexels;
            memxFree(block, &sHeap);
        }
        // Whether the image was taken or refused, all scratch memory must be free again.
        if (memxScratchAvailable() != sScratch.size()) std::abort();
    } else if (kind == 3) {
        std::string why;
        const bool ok = OSCheckBootImage(p, rest.size(), &why);
        // Whatever the check accepts, the parser must accept too; the reverse isn't asked.
        if (ok && !OSParseBootHeader(p, uint32_t(rest.size()), uint32_t(rest.size()), nullptr)) std::abort();
    } else {
        HostInputReset();
        std::string err;
        HostInputLoadScript(std::string(rest.begin(), rest.end()), &err);
    }
    return 0;
}

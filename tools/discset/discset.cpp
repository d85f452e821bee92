// Writes a demo two-disc set: two disc folders with the same game code, maker
// code and version and disc numbers 0 and 1, each with its identity file and
// its boot program image Game.dol.
//   discset OUTDIR [--game CODE] [--maker CODE] [--version N]
// Makes OUTDIR/disc1 and OUTDIR/disc2.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sdk/dvd/dvd_drive.h"
#include "sdk/os/os_reset.h"

namespace {

void put32(std::vector<u8>& b, size_t at, u32 v) {
    b[at] = u8(v >> 24);
    b[at + 1] = u8(v >> 16);
    b[at + 2] = u8(v >> 8);
    b[at + 3] = u8(v);
}

// A small program image: one text and one data section; the bytes are
// filler that names the disc, not code for the host.
std::vector<u8> programImage(int discNumber) {
    const u32 textOff = 64, textLen = 256, dataOff = textOff + textLen, dataLen = 64;
    const u32 textAddr = 0x80003100, dataAddr = 0x80100000;
    std::vector<u8> img(dataOff + dataLen, 0);
    put32(img, 0, kOSBootImageMagic);
    put32(img, 4, u32(img.size()));
    put32(img, 8, textAddr + 16);
    put32(img, 12, 2);
    put32(img, 16, 32);
    const u32 table[2][4] = {{kOSBootSectionText, textOff, textAddr, textLen},
                             {kOSBootSectionData, dataOff, dataAddr, dataLen}};
    for (int s = 0; s < 2; ++s)
        for (int f = 0; f < 4; ++f) put32(img, 32 + 16 * s + 4 * f, table[s][f]);
    for (u32 i = 0; i < textLen; ++i) img[textOff + i] = u8(0x60 + (i & 3));
    const std::string tag = "demo game disc " + std::to_string(discNumber + 1);
    std::memcpy(&img[dataOff], tag.data(), tag.size());
    return img;
}

bool writeFile(const std::filesystem::path& p, const void* data, size_t n) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(n));
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::puts("usage: discset OUTDIR [--game CODE] [--maker CODE] [--version N]");
        return argc < 2 ? 1 : 0;
    }
    std::string game = "GLZD", maker = "7L";
    int version = 0;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--game") == 0 && std::strlen(argv[i + 1]) == 4) game = argv[i + 1];
        else if (std::strcmp(argv[i], "--maker") == 0 && std::strlen(argv[i + 1]) == 2) maker = argv[i + 1];
        else if (std::strcmp(argv[i], "--version") == 0) version = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "discset: bad option %s\n", argv[i]);
            return 1;
        }
    }
    const std::filesystem::path out = argv[1];
    for (int disc = 0; disc < 2; ++disc) {
        const auto folder = out / ("disc" + std::to_string(disc + 1));
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        DVDDiskID id{};
        DVDGenerateDiskID(&id, game.c_str(), maker.c_str(), u8(disc), u8(version));
        const std::vector<u8> img = programImage(disc);
        if (!writeFile(folder / kDVDDiskIDFile, &id, sizeof id) || !writeFile(folder / "Game.dol", img.data(), img.size())) {
            std::fprintf(stderr, "discset: cannot write %s\n", folder.c_str());
            return 1;
        }
    }
    std::printf("discset: wrote %s/disc1 and %s/disc2\n", out.c_str(), out.c_str());
    return 0;
}

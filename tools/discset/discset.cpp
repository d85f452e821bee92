// Writes a demo two-disc set: two disc folders with the same game code, maker
// code and version and disc numbers 0 and 1, each with its identity file and
// its boot program image Game.dol.
//   discset OUTDIR [--game CODE] [--maker CODE] [--disc-version N]
// Makes OUTDIR/disc1 and OUTDIR/disc2.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sdk/dvd/dvd_drive.h"
#include "sdk/host/option_parser.h"
#include "sdk/os/os_reset.h"
#include "tools/common/tool_files.h"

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

// A code of exactly `length` printable characters.
OptionParser::Reader codeOf(size_t length, std::string* out) {
    return [length, out](const std::string& v) -> std::string {
        bool printable = v.size() == length;
        for (char c : v) printable = printable && c > ' ' && c < 127;
        if (!printable) return "'" + v + "' is not " + std::to_string(length) + " printable characters";
        *out = v;
        return {};
    };
}

}  // namespace

int main(int argc, char** argv) {
    std::string game = "GLZD", maker = "7L";
    int version = 0;
    OptionParser options("discset", "OUTDIR",
                         "Writes a demo two-disc set: OUTDIR/disc1 and OUTDIR/disc2, each with its identity file\n"
                         "and its program image Game.dol.");
    options.option("--game", "CODE", codeOf(4, &game), "the game code, four characters (default GLZD)");
    options.option("--maker", "CODE", codeOf(2, &maker), "the maker code, two characters (default 7L)");
    options.number("--disc-version", "N", 0, 255, &version, "the discs' version number (default 0)");
    if (int status = options.parse(argc, argv, 1, 1); status >= 0) return status;
    const std::filesystem::path out = options.arguments()[0];
    for (int disc = 0; disc < 2; ++disc) {
        const auto folder = out / ("disc" + std::to_string(disc + 1));
        std::string why;
        if (!toolfiles::PrepareOutputDir(folder.string(), &why)) {
            std::fprintf(stderr, "discset: %s\n", why.c_str());
            return 1;
        }
        DVDDiskID id{};
        DVDGenerateDiskID(&id, game.c_str(), maker.c_str(), u8(disc), u8(version));
        const std::vector<u8> img = programImage(disc);
        if (!toolfiles::WriteOutput((folder / kDVDDiskIDFile).string(), &id, sizeof id, &why) ||
            !toolfiles::WriteOutput((folder / "Game.dol").string(), img, &why)) {
            std::fprintf(stderr, "discset: %s\n", why.c_str());
            return 1;
        }
    }
    std::printf("discset: wrote %s/disc1 and %s/disc2\n", out.c_str(), out.c_str());
    return 0;
}

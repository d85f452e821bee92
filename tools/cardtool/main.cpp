// cardtool: lists a memory-card image's files and checks every save of this
// game (its header area, ownership marks and the save image's checksum and
// blocks); also writes new card images and the save icon and banner files.
#include "engine/save/xSGImage.h"
#include "platform/memcard/iSaveGame.h"
#include "sdk/card/card_host.h"
#include "sdk/host/option_parser.h"
#include "tools/cardtool/cardtool_art.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

std::string when(uint32_t secondsSince2000) {
    std::time_t t = std::time_t(secondsSince2000) + 946684800;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char out[32];
    std::strftime(out, sizeof out, "%d.%m.%Y %H:%M:%S", &tm);
    return out;
}

// Compares with the name iSGMakeName builds for each slot, and with that name plus ".new", so a
// file under either name goes through checkSave. The match is exact; a shared prefix is not
// enough.
bool isSaveName(const char* name) {
    for (int n = 0; n < ISG_GAME_SLOTS; ++n) {
        std::string base = iSGMakeName(ISG_NAME_GAMEFILE, nullptr, n);
        if (base == name || base + ".new" == name) return true;
    }
    return false;
}

// Checks one of this game's save files; prints the verdict.
bool checkSave(const CardImageFile& f, uint32_t sectorSize) {
    const auto& d = f.data;
    uint32_t header = iSGHeaderAreaSize(sectorSize);
    // A file exactly as long as the header area fails too. Passing this test keeps the size
    // subtractions below from wrapping around and leaves at least one byte for xSGImageCheck.
    if (d.size() <= header) {
        std::printf("damaged: no room for a save behind the header area\n");
        return false;
    }
    const char* text = reinterpret_cast<const char*>(d.data());
    // Only the first 23 and 38 characters are compared, so whatever follows them may differ
    // between saves.
    if (std::strncmp(text, iSGSubtitle, 23) != 0 || std::strncmp(text + ISG_SIGNATURE_OFFSET, iSGSignature, 38) != 0) {
        std::printf("damaged: ownership marks missing\n");
        return false;
    }
    // One offset still at CARD_NO_OFFSET is enough to fail the file, even if its data would pass
    // the image check.
    if (f.stat.iconOffset == CARD_NO_OFFSET || f.stat.commentOffset == CARD_NO_OFFSET) {
        std::printf("damaged: status never set (unfinished write)\n");
        return false;
    }
    const char* why = nullptr;
    if (xSGImageCheck(d.data() + header, d.size() - header, nullptr, &why) < 0) {
        std::printf("damaged: %s\n", why);
        return false;
    }
    st_XSG_LEADER leader;
    // The leader only feeds the printout. A save without one still counts as sound, because the
    // image check has already passed.
    if (xSGLeaderParse(d.data() + header, d.size() - header, &leader))
        std::printf("save ok: \"%s\", progress %d, saved %.31s\n", leader.label, int(leader.progress),
                    text + ISG_COMMENT_LINE);
    else
        std::printf("save ok (no leader)\n");
    return true;
}

int list(const char* path) {
    CardImage img;
    std::string why;
    if (!cardImageLoadFile(path, img, why)) {
        std::printf("%s: broken card: %s\n", path, why.c_str());
        return 2;
    }
    std::printf("%s: sector size %u, %u blocks, %u free, encoding %u%s%s\n", path, unsigned(img.sectorSize),
                unsigned(img.blockCount), unsigned(img.formatted ? img.blocksFree() : 0), unsigned(img.encoding),
                img.formatted ? "" : ", unformatted", img.failing ? ", failing" : "");
    // Once set to 1 this stays 1, and the loop goes on, so one damaged save does not hide the
    // verdicts on later ones.
    int status = 0;
    for (int i = 0; i < CARD_MAX_FILES; ++i) {
        if (!img.files[i]) continue;
        const CardImageFile& f = *img.files[i];
        // The two codes are printed with a fixed precision and so need no terminator. A 24576-byte
        // file on 8192-byte sectors shows as 3 blocks.
        std::printf("  %3d %-31s %.4s %.2s %4u blocks  %s  ", i, f.stat.fileName, f.stat.gameCode, f.stat.makerCode,
                    unsigned(f.data.size() / img.sectorSize), when(f.stat.time).c_str());
        bool ours = std::memcmp(f.stat.gameCode, "XZVN", 4) == 0 && std::memcmp(f.stat.makerCode, "ZQ", 2) == 0;
        // Files that are not saves of this game are listed but not checked, so they cannot change
        // the exit status.
        if (!ours || !isSaveName(f.stat.fileName)) {
            std::printf("%s\n", ours ? "not a save" : "another program's file");
            continue;
        }
        if (!checkSave(f, img.sectorSize)) status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    bool force = false;
    OptionParser options("cardtool", "list IMAGE",
                         "  list: lists the files of the card image IMAGE and checks this game's saves\n"
                         "  create: writes a new card image; STATE is card (default), unformatted, damaged,\n"
                         "          foreign, full or bigsector; an existing IMAGE is replaced only with --force\n"
                         "  art: writes WXGCIcon.tpl and WXGCBanner.tpl into DIR\n"
                         "Exit status of list: 0 all saves sound, 1 a save is damaged, 2 the image cannot be read.");
    options.usage("create IMAGE [STATE] [--force]");
    options.usage("art DIR");
    options.flag("--force", &force, "create: replace an existing image");
    // A negative result means carry on; any other becomes the exit status. The code below reads
    // args[0] and args[1] untested and relies on the minimum of 2 given here.
    if (int status = options.parse(argc, argv, 2, 3); status >= 0) return status;
    const auto& args = options.arguments();
    const std::string& cmd = args[0];
    if (cmd == "list" && args.size() == 2) return list(args[1].c_str());
    if (cmd == "create") {
        CardImage img;
        std::string why;
        const std::string state = args.size() == 3 ? args[2] : "card";
        // The state is checked before the file, so a misspelt state is reported as misuse even
        // when IMAGE already exists.
        if (!cardImageForState(state, img)) return options.misuse("unknown card state '" + state + "'");
        if (!force && ::access(args[1].c_str(), F_OK) == 0) {
            std::fprintf(stderr, "cardtool: %s exists; add --force to replace it\n", args[1].c_str());
            return 1;
        }
        if (!cardImageSaveFile(args[1], img, why)) {
            std::fprintf(stderr, "cardtool: %s: %s\n", args[1].c_str(), why.c_str());
            return 1;
        }
        return 0;
    }
    if (cmd == "art" && args.size() == 2) {
        std::string why;
        if (!writeArtFiles(args[1], why)) {
            std::fprintf(stderr, "cardtool: %s\n", why.c_str());
            return 1;
        }
        return 0;
    }
    // A list or art command that gets past this test has a third argument, so args.back() below
    // names the surplus word.
    if (cmd != "list" && cmd != "art") return options.misuse("unknown command '" + cmd + "'");
    return options.misuse("unexpected argument '" + args.back() + "'");
}

// The card-image reader: any bytes as a card image, parsed, written back and
// then used as the card in slot A by the memory-card layer.
#include "platform/memcard/iSaveGame.h"
#include "sdk/card/card_host.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

void writeSeeds(const char* dir) {
    const char* states[] = {"card", "unformatted", "damaged", "foreign", "full", "bigsector"};
    for (const char* st : states) {
        CardImage img;
        cardImageForState(st, img);
        std::vector<uint8_t> bytes = cardImageSerialize(img);
        std::ofstream(std::string(dir) + "/" + st, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A card holding two saves of this game.
    CardImage img;
    cardImageForState("card", img);
    img.blockCount = 8;
    CARDHostInsertImage(0, img);
    st_ISGSESSION* s = iSGSessionBegin(nullptr, nullptr, 0);
    iSGTgtSetActive(s, 0);
    const char data[] = "GDAT";
    iSGSaveFile(s, "Wexley00", data, 4, 0, "seed");
    iSGSaveFile(s, "Wexley02", data, 4, 0, "seed");
    iSGSessionEnd(s);
    std::vector<uint8_t> bytes = cardImageSerialize(*CARDHostImage(0));
    std::ofstream(std::string(dir) + "/saves", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CARDHostReset();
    iSGStartup();
    if (const char* dir = std::getenv("FUZZ_WRITE_SEEDS")) writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 600000) return 0;
    CardImage img;
    std::string why;
    // Also as if the checksum matched, so the directory reader is reached.
    std::vector<uint8_t> sealed(data, data + size);
    cardImageReseal(sealed);
    if (!cardImageParse(data, size, img, why) && !cardImageParse(sealed.data(), sealed.size(), img, why)) return 0;
    std::vector<uint8_t> again = cardImageSerialize(img);
    CardImage back;
    if (!cardImageParse(again.data(), again.size(), back, why)) std::abort();  // what we write we must read

    CARDHostInsertImage(0, img);
    st_ISGSESSION* s = iSGSessionBegin(nullptr, nullptr, 0);
    iSGTgtState(s, 0);
    if (iSGTgtSetActive(s, 0)) {
        char names[3][64];
        iSGCheckForCorruptFiles(s, names);
        int32_t need, free, files;
        iSGTgtHaveRoom(s, 0, 50000, nullptr, &need, &free, &files);
        for (int n = 0; n < ISG_GAME_SLOTS; ++n) {
            const char* name = iSGMakeName(ISG_NAME_GAMEFILE, nullptr, n);
            uint8_t head[116];
            if (iSGFileSize(s, name) > 0) iSGReadLeader(s, name, head, sizeof head, 0);
            iSGFileModDate(s, name);
        }
        iSGSaveFile(s, "Wexley01", "GDAT", 4, 0, "fuzz");
    }
    iSGSessionEnd(s);
    return 0;
}

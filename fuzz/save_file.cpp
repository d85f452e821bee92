// The save-file reader: any bytes as the data part of a slot's file, read
// back through a load session with the game's kinds of clients.
#include "engine/save/xSGImage.h"
#include "engine/save/xSaveGame.h"
#include "engine/util/xUtil.h"
#include "platform/memory/iHeapHooks.h"
#include "platform/memory/iMemMgr.h"
#include "sdk/card/card_host.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Wraps each input in a one-file memory card image, puts it in slot 0 and runs a whole load
// session on it. The two direct parsers, xSGImageCheck and xSGLeaderParse, see the same bytes
// first, without the card. Seeds go the other way: a save session fills the card in slot 0, and
// what lies past the header area of the resulting file is written out. Both directions cut the
// file at kHeaderArea, so a seed fed back lands where the save put it. The initializer must have
// started memory, card host and save system before either session.
constexpr uint32_t kHeaderArea = 24576;

// A positive number behind u is the byte count to ask for, whatever the block holds; zero means
// take what used reports. Either way buf limits it to 512, so 600 becomes 512. The four words read
// afterwards ask for more even when the block is already used up.
int32_t readSome(void* u, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx, uint32_t, int32_t used) {
    uint8_t buf[512];
    int32_t want = *static_cast<int32_t*>(u);
    int32_t n = want > 0 ? want : (used < int32_t(sizeof buf) ? used : int32_t(sizeof buf));
    if (n > int32_t(sizeof buf)) n = sizeof buf;
    xSGReadData(xsg, ctx, buf, 1, n);
    uint32_t words[4];
    xSGReadData(xsg, ctx, words, 4);
    return 1;
}

CardImage cardWith(const uint8_t* data, size_t size) {
    CardImage img;
    cardImageForState("card", img);
    CardImageFile f;
    std::strcpy(f.stat.fileName, "Wexley00");
    std::memcpy(f.stat.gameCode, "XZVN", 4);
    std::memcpy(f.stat.makerCode, "ZQ", 2);
    f.stat.iconOffset = 64;
    f.stat.commentOffset = 0;
    // Rounds up to whole 8192-byte units: 1 byte gives 8192 and 8193 bytes give 16384. Empty input
    // would give 0, so the next line still grants one unit of zeros.
    size_t len = (size + 8191) / 8192 * 8192;
    f.data.assign(kHeaderArea + (len ? len : 8192), 0);
    if (size) std::memcpy(f.data.data() + kHeaderArea, data, size);
    f.stat.length = uint32_t(f.data.size());
    img.files[0] = std::move(f);
    return img;
}

void writeSeeds(const char* dir) {
    struct Rec {
        uint32_t tag;
        std::vector<uint8_t> bytes;
    };
    static const Rec recs[] = {{xSGTag("ROOM"), {'H', 'B', '0', '1'}},
                               {xSGTag("PREF"), std::vector<uint8_t>(16, 3)},
                               {XSG_TAG_SVID, {0, 0, 0, 1}},
                               {xSGTag("PLYR"), std::vector<uint8_t>(64, 9)}};
    auto size = [](void* u, st_XSAVEGAME_DATA*, int32_t* f, int32_t* b) -> int32_t {
        *f = int32_t(static_cast<const Rec*>(u)->bytes.size());
        *b = *f * 2;
        return 1;
    };
    auto write = [](void* u, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* c) -> int32_t {
        const Rec* r = static_cast<const Rec*>(u);
        return xSGWriteData(xsg, c, r->bytes.data(), 1, int32_t(r->bytes.size())) > 0;
    };
    for (int n = 1; n <= 4; ++n) {
        CardImage img;
        cardImageForState("card", img);
        CARDHostInsertImage(0, img);
        st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_SAVE);
        xSGTgtSelect(xsg, 0);
        // Seed n holds the first n records, so save1 has just ROOM and save4 has all four. The
        // records are static and are handed to the callbacks by pointer.
        for (int i = 0; i < n; ++i) xSGAddSaveClient(xsg, recs[i].tag, (void*)&recs[i], size, write);
        if (xSGSetup(xsg, 0, "Seed Level", 10 * n, 0, n) && xSGProcess(xsg)) {
            const CardImage* now = CARDHostImage(0);
            const auto& d = now->files[now->find("Wexley00")]->data;
            std::ofstream(std::string(dir) + "/save" + std::to_string(n), std::ios::binary)
                .write(reinterpret_cast<const char*>(d.data() + kHeaderArea), std::streamsize(d.size() - kHeaderArea));
        }
        xSGDone(xsg);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    iMemInit();
    ConsoleInitMemorySystem(&MemoryFunctions);
    CARDHostReset();
    xSGStartup();
    if (const char* dir = std::getenv("FUZZ_WRITE_SEEDS")) writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 200000) return 0;
    // As if the checksum matched, so the block walk and the clients are reached.
    std::vector<uint8_t> sealed(data, data + size);
    // The word at offset 8 is the total length including these 16 bytes, and the one at 12 is the
    // checksum of bytes 16 up to that total. A total of 16 sums nothing; one below 16 or beyond
    // the input leaves the copy unchanged.
    if (size >= 16) {
        uint32_t total = xSGRead32(sealed.data() + 8);
        if (total >= 16 && total <= size)
            xSGWrite32(sealed.data() + 12,
                       xUtil_crc_update(xUtil_crc_init(), reinterpret_cast<const char*>(sealed.data() + 16), int(total - 16)));
    }
    // Inputs of odd size keep their own checksum, so the mismatch path stays reachable too.
    if (size % 2 == 0) data = sealed.data();
    std::vector<xSGImageBlock> blocks;
    xSGImageCheck(data, size, &blocks, nullptr);
    st_XSG_LEADER leader;
    xSGLeaderParse(data, size, &leader);

    CARDHostInsertImage(0, cardWith(data, size));
    st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_LOAD);
    static int32_t exact = 4, greedy = 600, all = 0;
    xSGTgtSelect(xsg, 0);
    xSGGameSet(xsg, 0);
    xSGAddLoadClient(xsg, xSGTag("ROOM"), &exact, readSome);
    xSGAddLoadClient(xsg, xSGTag("PREF"), &greedy, readSome);
    xSGAddLoadClient(xsg, XSG_TAG_SVID, &exact, readSome);
    xSGAddLoadClient(xsg, 0, &all, readSome);
    // Wrapup follows only a successful setup and process, while the label query and xSGDone run
    // after a failure as well.
    if (xSGSetup(xsg) && xSGProcess(xsg)) xSGWrapup(xsg);
    xSGGameLabel(xsg, 0);
    xSGDone(xsg);
    return 0;
}

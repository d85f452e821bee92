// The HUD's and the credits' asset readers over arbitrary bytes: a HUD asset
// of each kind swapped and loaded as the scene loads it, its links inside the
// asset, and a credits asset walked at a few times.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/memory/xMemMgr.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "engine/package/xpkrformat.h"
#include "engine/util/xString.h"
#include "game/credits/xCM.h"
#include "game/hud/xhud.h"
#include "tools/common/credits_writer.h"

namespace {

// What the test needs for one kind of HUD asset: the type name whose hash marks the asset, its
// base type, its loader and the size of the storage the widget is built in.
struct Kind {
    const char* type;
    uint8_t baseType;
    void (*load)(xBase&, xDynAsset&, size_t);
    size_t record;
};
// Selectors 0 to 3 index this table and 4 means credits, so a new row also moves the credits
// selector, the modulus and the seed loop's bound.
const Kind kKinds[] = {
    {"hud:model", 58, xhud::model_widget::load, sizeof(xhud::object<xhud::model_widget>)},
    {"hud:meter:font", 59, xhud::font_meter_widget::load, sizeof(xhud::object<xhud::font_meter_widget>)},
    {"hud:meter:unit", 60, xhud::unit_meter_widget::load, sizeof(xhud::object<xhud::unit_meter_widget>)},
    {"hud:text", 71, xhud::text_widget::load, sizeof(xhud::object<xhud::text_widget>)},
};

// Puts the selector in front of the asset, where the test takes it from.
void writeSeed(const char* dir, const std::string& name, uint8_t selector, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> s = bytes;
    s.insert(s.begin(), selector);
    std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(s.data()), std::streamsize(s.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xMemInit();
    // Done before the early return below, because the layouts are needed whether or not seeds are
    // written.
    xhud::register_asset_layouts();
    const char* dir = std::getenv("FUZZ_WRITE_SEEDS");
    if (!dir) return 0;
    std::vector<uint8_t> roll;
    std::string why;
    toolcredits::WriteCredits("credits 10\nsection 0.9 0.1 0 0.25 0.75 1\ntext 0 1 0 FFFFFFFF 20 24 0.8 0.1\n"
                              "text 1 1 0.05 FFD000FF 16 20 0.3 0.08 FFFFFFFF 16 20 0.3 0.08\n"
                              "picture LOGO 0.1 0.2 0.3 0.25\nentry 0 1 5 Thanks\nentry 1 2 6 A B\nentry 2 3 4 -\n",
                              &roll, &why);
    writeSeed(dir, "credits", 4, roll);
    for (uint8_t k = 0; k < 4; ++k) {
        // A big-endian header naming the kind, its fields zero, one link at the kind's offset.
        std::vector<uint8_t> a(420, 0);
        a[5] = 1;
        const uint32_t hash = xStrHash(kKinds[k].type);
        for (int i = 0; i < 4; ++i) a[8 + size_t(i)] = uint8_t(hash >> (24 - 8 * i));
        writeSeed(dir, std::string("hud") + char('0' + k), k, a);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    const uint8_t selector = data[0] % 5;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (selector == 4) {
        for (float t : {0.0f, 1.5f, 3.0f, 5.0f}) {
            xCMwalk(t, bytes.data(), uint32_t(bytes.size()),
                    [](const xCMshown& e, void* c) {
                        // The callback captures nothing; the asset's bytes reach it through the
                        // context pointer.
                        const auto* b = static_cast<const std::vector<uint8_t>*>(c);
                        const uint8_t* lo = b->data();
                        const uint8_t* hi = lo + b->size();
                        // A text may be null. Otherwise it must begin in the asset and so must its
                        // terminator: start plus length is the address of the zero byte, and if
                        // that equals hi it is already one past the end.
                        for (const char* t : e.text)
                            if (t && (reinterpret_cast<const uint8_t*>(t) < lo ||
                                      reinterpret_cast<const uint8_t*>(t) + std::strlen(t) >= hi))
                                std::abort();
                    },
                    &bytes);
        }
        return 0;
    }
    // Aligned as the packages hold their assets.
    std::vector<uint32_t> words((bytes.size() + 3) / 4 + 1, 0);
    if (!bytes.empty()) std::memcpy(words.data(), bytes.data(), bytes.size());
    auto* asset = reinterpret_cast<uint8_t*>(words.data());
    const Kind& kind = kKinds[selector];
    const uint32_t hash = xStrHash(kind.type);
    // Arbitrary bytes would hardly ever hold the right hash, so the chosen kind's is written in,
    // high byte first. It ends at offset 12, hence the size test.
    if (bytes.size() >= 12)
        for (int i = 0; i < 4; ++i) asset[8 + size_t(i)] = uint8_t(hash >> (24 - 8 * i));
    if (!xObjAssetPrepare(xPkrCode("DYNA"), asset, uint32_t(bytes.size()))) return 0;
    if (bytes.size() < sizeof(xDynAsset)) return 0;
    // Set after the swap, so the loader sees the kind's own base type whatever the input held.
    reinterpret_cast<xDynAsset*>(asset)->base.baseType = kind.baseType;
    // The parentheses zero the storage, so links stays null unless the loader sets it. This is raw
    // memory: unique_ptr frees it but runs no widget destructor, which is why that is called by
    // hand below.
    std::unique_ptr<uint8_t[]> record(new uint8_t[kind.record]());
    xBase& base = *reinterpret_cast<xBase*>(record.get());
    const int32_t mark = xMemPushBase();
    kind.load(base, *reinterpret_cast<xDynAsset*>(asset), bytes.size());
    // The links must lie wholly in the asset. The end may equal the asset's end, since it is one
    // past the last link.
    if (base.links) {
        const uint8_t* end = reinterpret_cast<const uint8_t*>(base.links + base.linkCount);
        if (reinterpret_cast<const uint8_t*>(base.links) < asset || end > asset + bytes.size()) std::abort();
    }
    // A null result means there is no widget to run or destroy for this input.
    if (xhud::widget* w = xhud::widget::of(&base)) {
        w->enable();
        w->setup();
        w->update(1.0f / 60.0f);
        w->show();
        w->update(0.5f);
        w->~widget();
    }
    // Comes after the widget's destructor, which may still use memory taken since the mark.
    xMemPopBase(mark);
    // The motives' blocks and the widget's record went with the heap state.
    xhud::destroy();
    return 0;
}

// The credits roll. The asset stays as it is on the disc (big-endian, its
// texts as offsets from its start); what the roll finds while drawing (the
// pictures' textures) is kept beside it, not written into its 4-byte fields.
#include "game/credits/xCM.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "engine/asset/xstransvc.h"
#include "engine/objects/xBase.h"
#include "engine/package/xpkrformat.h"
#include "engine/shadow/xShadow.h"
#include "game/event/zEntEvent.h"
#include "game/font/xFont.h"
#include "game/text/xTextBox.h"
#include "sdk/os/os.h"
#include "sdk/rw/rw.h"

// Multiplies the frame time in xCMupdate: at 2 the credits roll twice as fast, at 0 they stand
// still.
float dtscale = 1.0f;

namespace {

constexpr uint32_t kMagic = 0xBEEEEEEFu;
constexpr uint32_t kCreditsType = xPkrCode("CRDT");
constexpr uint32_t kHeaderSize = 24, kSectionHeader = 56, kPresetSize = 76, kEntryHeader = 24;
// The clock's value before the first start and after a stop.
constexpr float kIdleTime = 10000.0f;
constexpr uint32_t kCreditsEnded = 530;

const uint8_t* credits_data = nullptr;
uint32_t credits_size = 0;
float credits_time = kIdleTime;
uint32_t credits_parentID = 0;
// Pictures found, by the preset that names them.
std::map<const uint8_t*, RwRaster*> sPictures;

uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
float bef(const uint8_t* p) {
    // The bits are swapped as an integer and then copied, so no float is ever loaded in the wrong
    // byte order.
    const uint32_t u = be32(p);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
iColor_tag colourAt(const uint8_t* p) { return iColor_tag{p[0], p[1], p[2], p[3]}; }

// The alpha scaled by the entry's fade; red, green and blue stay.
iColor_tag xCMcolor_scale(iColor_tag c, float a) {
    const float v = float(c.a) * a;
    c.a = v > 0.0f ? uint8_t(std::min(v, 255.0f)) : 0;  // a fade that is no number is none
    return c;
}

// A text at an offset from the asset's start, when it ends inside the asset.
const char* textAt(const uint8_t* base, uint32_t size, uint32_t offset) {
    // Offset 0 stands for no text, since the asset's header lies there.
    if (offset == 0 || offset >= size) return nullptr;
    const void* nul = std::memchr(base + offset, '\0', size - offset);
    return nul ? reinterpret_cast<const char*>(base + offset) : nullptr;
}

// Heights are where an entry begins and ends its travel; the fade limits are fractions of the
// entry's time on screen, from 0 to 1.
struct Section {
    float startHeight, endHeight;
    float fadeInStart, fadeInEnd, fadeOutStart, fadeOutEnd;
};

// With a fade-in from 0.1 to 0.3, f at 0.2 gives 0.5. Limits that coincide make the fade a sudden
// switch and avoid a division by zero.
float fadeOf(const Section& s, float f) {
    if (f < s.fadeInStart || f > s.fadeOutEnd) return 0.0f;
    if (f < s.fadeInEnd) return s.fadeInEnd > s.fadeInStart ? (f - s.fadeInStart) / (s.fadeInEnd - s.fadeInStart) : 1.0f;
    if (f > s.fadeOutStart)
        return s.fadeOutEnd > s.fadeOutStart ? (s.fadeOutEnd - f) / (s.fadeOutEnd - s.fadeOutStart) : 1.0f;
    return 1.0f;
}

void drawBox(uint32_t font, float fw, float fh, iColor_tag c, float x, float y, float w, float h, uint32_t justify,
             const char* text) {
    if (!text) return;
    // Character sizes are given for a 640 by 480 screen and become fractions of it: a width of 32
    // is 0.05.
    const xfont xf = xfont::create(font, fw / 640.0f, fh / 480.0f, 0.0f, c, screen_bounds);
    xtextbox tb = xtextbox::create(xf, basic_rect<float>{x, y, w, h}, justify, 0.0f, 0.0f, 0.0f, 0.0f);
    tb.set_text(text);
    tb.render(false);
}

void drawPicture(const uint8_t* preset) {
    auto found = sPictures.find(preset);
    if (found == sPictures.end()) {
        // A texture that isn't found is remembered as null, so the search isn't repeated every
        // frame.
        RwRaster* raster = nullptr;
        if (auto* t = static_cast<RwTexture*>(xSTFindAsset(be32(preset + 12), nullptr))) raster = RwTextureGetRaster(t);
        found = sPictures.emplace(preset, raster).first;
    }
    if (!found->second) return;
    const float left = bef(preset + 20), top = bef(preset + 24), w = bef(preset + 28), h = bef(preset + 32);
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, found->second);
    // Left 0.25 and width 0.5 span 160 to 480 across. The place comes from the preset alone, so a
    // picture neither scrolls nor fades with its entry.
    Im2DRenderQuad(640.0f * left, 528.0f * top, 640.0f * (left + w), 528.0f * (top + h), 0.0f, 1000000.0f, 0.5f);
}

// Kind 0 is one centred text, kinds 1 to 3 are two texts side by side, and kind 4 is a picture. In
// a pair, kind 1 aligns both texts left, kind 2 both right, and kind 3 turns them toward the gap
// between them. Pictures are handled first because their presets use the same bytes for other
// values.
void drawEntry(const xCMshown& e, void*) {
    const uint8_t* preset = static_cast<const uint8_t*>(e.preset);
    if (e.kind == 4) {
        drawPicture(preset);
        return;
    }
    if (e.kind > 3) return;
    const uint32_t font = be32(preset + 12);
    const float gap = bef(preset + 8);
    const iColor_tag c1 = xCMcolor_scale(colourAt(preset + 16), e.alpha);
    const iColor_tag c2 = xCMcolor_scale(colourAt(preset + 48), e.alpha);
    const float fw1 = bef(preset + 20), fh1 = bef(preset + 24), w1 = bef(preset + 36), h1 = bef(preset + 40);
    const float fw2 = bef(preset + 52), fh2 = bef(preset + 56), w2 = bef(preset + 68), h2 = bef(preset + 72);
    if (e.kind == 0) {
        drawBox(font, fw1, fh1, c1, (1.0f - w1) / 2.0f, e.y, w1, h1, XTB_XJUSTIFY_CENTER, e.text[0]);
        return;
    }
    // Centres the pair as a whole: widths of 0.3 and 0.3 with a gap of 0.1 put the first box at
    // 0.15 and the second at 0.55.
    const float x1 = (1.0f - w1 - w2 - gap) / 2.0f, x2 = x1 + w1 + gap;
    const uint32_t j1 = e.kind == 1 ? XTB_XJUSTIFY_LEFT : XTB_XJUSTIFY_RIGHT;
    const uint32_t j2 = e.kind == 2 ? XTB_XJUSTIFY_RIGHT : XTB_XJUSTIFY_LEFT;
    drawBox(font, fw1, fh1, c1, x1, e.y, w1, h1, j1, e.text[0]);
    drawBox(font, fw2, fh2, c2, x2, e.y, w2, h2, j2, e.text[1]);
}

// The asset's bytes, when it is a loaded credits asset.
uint32_t creditsSize(const void* data) {
    // Compares addresses, so only a pointer to the very start of a loaded asset is recognised.
    const int32_t n = xSTAssetCountByType(kCreditsType);
    for (int32_t i = 0; i < n; ++i) {
        uint32_t size = 0;
        if (xSTFindAssetByType(kCreditsType, i, &size) == data) return size;
    }
    return 0;
}

}  // namespace

void xCMstart(const void* credits, float startTime, xBase* parent) {
    const uint32_t size = credits ? creditsSize(credits) : 0;
    if (credits && size == 0) {
        OSReport("credits: the asset given is not a loaded credits asset; not started\n");
        return;
    }
    xCMstart(credits, size, startTime, parent);
}

void xCMstart(const void* credits, uint32_t size, float, xBase* parent) {
    // The roll reads the asset in place, so it must stay loaded until the roll stops.
    credits_data = static_cast<const uint8_t*>(credits);
    credits_size = size;
    if (!credits_data) return;
    credits_time = 0.0f;
    if (parent) credits_parentID = parent->id;
}

void xCMstop() {
    // State is cleared before the event goes out, so a new roll started in reply to it isn't wiped
    // out.
    credits_time = kIdleTime;
    credits_data = nullptr;
    credits_size = 0;
    if (credits_parentID) zEntEvent(credits_parentID, kCreditsEnded);
}

void xCMupdate(float dt) {
    if (!credits_data) return;
    credits_time += dt * dtscale;
    // The total running time lies in bytes 16 to 19, hence the size test.
    if (credits_size >= 20 && credits_time >= bef(credits_data + 16)) xCMstop();
}

void xCMrender() {
    if (credits_data) xCMrender(credits_time, credits_data, credits_size);
}

int32_t xCMrender(float t, const void* credits, uint32_t size) { return xCMwalk(t, credits, size, drawEntry, nullptr); }

// Walks sections, each a header, its presets and then its entries, and calls visit for each entry
// on screen at time t. It keeps no state, so any time can be asked for in any order. Sizes read
// from the asset are checked before they are used to move on, and a bad one ends that level of the
// walk.
int32_t xCMwalk(float t, const void* credits, uint32_t size, void (*visit)(const xCMshown&, void*), void* context) {
    const auto* base = static_cast<const uint8_t*>(credits);
    if (!base || size < kHeaderSize || be32(base) != kMagic) return 0;
    const float total = bef(base + 16);
    // Texts are offsets from the asset's start while the flag is set; a
    // cleared flag would mean addresses, which no asset on a disc can hold.
    const bool offsets = be32(base + 12) == 1;
    const uint32_t limit = std::min(size, be32(base + 20));
    for (uint32_t at = kHeaderSize; at + kSectionHeader <= limit;) {
        const uint8_t* sec = base + at;
        const uint32_t secSize = be32(sec);
        // A section must hold its header and lie inside the asset; a size of 0 would never move on.
        if (secSize < kSectionHeader || secSize > limit - at) break;
        const Section s{bef(sec + 16), bef(sec + 24), bef(sec + 36), bef(sec + 40), bef(sec + 44), bef(sec + 48)};
        // The count is cut to what the section has room for: 300 bytes hold (300 - 56) / 76, or 3
        // presets.
        const uint32_t presets = std::min(be32(sec + 52), (secSize - kSectionHeader) / kPresetSize);
        for (uint32_t e = kSectionHeader + presets * kPresetSize; e + kEntryHeader <= secSize;) {
            const uint8_t* entry = sec + e;
            const uint32_t entrySize = be32(entry);
            if (entrySize < kEntryHeader || entrySize > secSize - e) break;
            // Moved on before the tests below, so that each continue goes to the next entry.
            e += entrySize;
            const uint32_t index = be32(entry + 4);
            if (index >= presets) continue;
            const float start = bef(entry + 8), end = bef(entry + 12);
            // Written as a negation so that a time that is not a number hides the entry.
            if (!(start <= t && t <= end)) continue;
            const uint8_t* preset = sec + kSectionHeader + index * kPresetSize;
            xCMshown shown;
            shown.preset = preset;
            shown.kind = be32(preset) & 0xFFFF;
            // An entry shown from 10 to 20 seconds has f 0.25 at 12.5, a quarter of the way
            // between the two heights. Equal times would divide by zero, so f is 0.
            const float f = end > start ? (t - start) / (end - start) : 0.0f;
            shown.y = s.startHeight + f * (s.endHeight - s.startHeight);
            shown.alpha = fadeOf(s, f);
            shown.text[0] = offsets ? textAt(base, size, be32(entry + 16)) : nullptr;
            shown.text[1] = offsets ? textAt(base, size, be32(entry + 20)) : nullptr;
            // The entry lives only for this call; a visitor that keeps it must copy it.
            visit(shown, context);
        }
        at += secSize;
    }
    // Tells whether t lies within the running time, even when no entry was visible at that moment.
    return 0.0f <= t && t <= total ? 1 : 0;
}

float xCMtime() { return credits_time; }
const void* xCMdata() { return credits_data; }

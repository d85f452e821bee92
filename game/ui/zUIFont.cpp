// Interface text objects: a text asset in a box on the screen, with its
// font, colours, insets, justification, backdrop, growth and dimming.
#include <algorithm>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/package/xpkrformat.h"
#include "engine/trc/xTRC.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/font/xFont.h"
#include "game/shell/zSaveLoad.h"
#include "game/text/xTextBox.h"
#include "game/ui/zUI.h"

namespace {

// The pad events, kSelect and kUnselect are only sent from here; the visible and invisible ones
// are handled and, for some styles, passed on to a second object.
enum : uint32_t {
    kVisible = 3,
    kInvisible = 4,
    kReset = 10,
    kBackdropOn = 77,
    kBackdropOff = 78,
    kPadUp = 73,
    kPadDown = 74,
    kSelect = 79,
    kUnselect = 80,
    kSetText = 334,
    kClearText = 339,
    kFastVisible = 503,
    kFastInvisible = 504,
};

constexpr uint32_t kMaskUp = 0x10, kMaskDown = 0x40, kMaskR1 = 0x1000, kMaskR2 = 0x2000;
constexpr uint8_t kRenderStateFlag = 0x40;

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// A text asset holds its length in its first word and its characters after
// it; the length is taken no further than the asset's own bytes.
void setText(zUIFont* font, uint32_t id) {
    // The text is cleared before the lookup, so id 0, an asset that is not found or one under 4
    // bytes leaves null and size 0, which zUIFont_Render treats as no text. The id is kept even
    // then.
    font->textAssetID = id;
    font->text = nullptr;
    font->textSize = 0;
    uint32_t size = 0;
    const uint8_t* asset = id ? static_cast<const uint8_t*>(xSTFindAsset(id, &size)) : nullptr;
    if (!asset || size < 4) return;
    font->text = reinterpret_cast<const char*>(asset + 4);
    // The characters need no closing null, as textSize bounds them. A 10-byte asset whose length
    // word says 20 gives 6 characters.
    font->textSize = std::min(be32(asset), size - 4);
}

// Writes the style into the asset itself, which zUIFont_Render and zUIFont_Colour read later.
// Styles 1 and 2 span x 50 to 590, leaving 50 pixels free on each side of 640; style 0 and styles
// above 6 keep what is stored.
void applyStyle(zUIFontAsset* a) {
    constexpr uint8_t kYellow[4] = {255, 230, 0, 255};
    if (a->mode == 1 || a->mode == 2) {
        a->ui.ent.pos.x = 50.0f;
        a->ui.dim[0] = 540;
    }
    if (a->mode >= 1 && a->mode <= 6) {
        a->fontID = 1;
        std::memcpy(a->color, kYellow, 4);
    }
}

// The table's order is the priority: one event comes out however many buttons are down. With b =
// 0x21 the 0x20 row is met before the 0x1 row, so the result is 75; 0 means no row matched.
uint32_t sideEvent(uint32_t b) {
    const struct {
        uint32_t mask, event;
    } kOrder[] = {{0x80, 76},    {0x20, 75},    {0x1, 71},     {0x2, 72},      {0x1000, 69},   {0x2000, 70},
                  {0x100, 67},   {0x200, 68},   {0x10000, 63}, {0x20000, 65},  {0x80000, 66},  {0x40000, 64}};
    for (const auto& o : kOrder)
        if (b & o.mask) return o.event;
    return 0;
}

// A game slot of the chosen card the save menus found empty.
bool slotIsEmpty(int32_t slot) { return std::strcmp(zSaveLoadGameTable[slot].label, "Empty") == 0; }

// In the load menu the cursor skips an empty middle slot between two saves.
void skipEmptyMiddleSlot(zUIFont* font, bool up) {
    // Only the two end slots can jump: up from slot 2 goes to slot 0 and down from slot 0 goes to
    // slot 2, and just when both ends hold saves and the middle is empty.
    if (font->base.id != xStrHash(up ? "LD GAMESLOT 2" : "LD GAMESLOT 0")) return;
    if (slotIsEmpty(0) || !slotIsEmpty(1) || slotIsEmpty(2)) return;
    zEntEvent(&font->base, kUnselect);
    zEntEvent(up ? "LD GAMESLOT 0" : "LD GAMESLOT 2", kSelect);
}

}  // namespace

void zUIFontInit() {}

void zUIFont_Init(void* object, void* data) {
    zUIFont* font = static_cast<zUIFont*>(object);
    zUIFontAsset* asset = static_cast<zUIFontAsset*>(data);
    // Must come first, because the style changes the position and width in the asset that
    // zUI_InitAs is then given.
    applyStyle(asset);
    zUI_InitAs(font, &asset->ui, xPkrCode("UIFT"));
    font->fasset = asset;
    // Drawn by zUIRenderAll in the interface's order, never as a scene
    // entity as well.
    font->render = nullptr;
    font->update = zUIFont_Update;
    font->base.eventHandler = zUIFontEventCB;
    // The link records follow directly after the 164-byte asset, the size the header asserts; a
    // change to zUIFontAsset has to change this offset too.
    font->base.links = font->base.linkCount
                           ? reinterpret_cast<const xLinkAsset*>(reinterpret_cast<uint8_t*>(asset) + 164)
                           : nullptr;
    font->uiFontFlags = asset->uiFontFlags;
    font->uiButton = 0;
    font->pflags &= uint8_t(~kRenderStateFlag);
    setText(font, asset->textAssetID);
}

// Puts back the asset's text flags, undoing backdrop events and the dimmed mark; the text fields
// are not set again here.
void zUIFont_Reset(zUIFont* font) {
    zUI_Reset(font);
    font->uiFontFlags = font->fasset->uiFontFlags;
    font->uiButton = 0;
    font->pflags &= uint8_t(~kRenderStateFlag);
}

void zUIFont_Save(zUIFont* font, xSerial* s) { zUI_Save(font, s); }
void zUIFont_Load(zUIFont* font, xSerial* s) { zUI_Load(font, s); }

void zUIFont_PreUpdate(zUIFont* font, xScene* scene, float dt) {
    // Cleared before zUI_PreUpdate, so a press of the last frame is not acted on again in
    // zUIFont_Update.
    font->uiButton = 0;
    zUI_PreUpdate(font, scene, dt);
}

void zUIFont_Update(xEnt* ent, xScene*, float) {
    zUIFont* font = static_cast<zUIFont*>(ent);
    if (font->uiButton && gTrcPad[0].state == TRC_PadInserted) {
        const uint32_t b = font->uiButton;
        // Up and down come before the other buttons, and up wins when both are down, so a frame
        // sends one direction or one side event.
        if (b & (kMaskUp | kMaskDown)) {
            const bool up = (b & kMaskUp) != 0;
            zEntEvent(&font->base, up ? kPadUp : kPadDown);
            skipEmptyMiddleSlot(font, up);
        } else if (const uint32_t event = sideEvent(b)) {
            zEntEvent(&font->base, event);
            if (event == 69) font->uiButton = kMaskR1;
            if (event == 70) font->uiButton = kMaskR2;
        }
    }
    font->uiFlags &= ~ZUI_PRESSED;
}

iColor_tag zUIFont_Colour(zUIFont* font) {
    const uint8_t* c = font->fasset->color;
    iColor_tag colour = {c[0], c[1], c[2], c[3]};
    // Without ZUIFONT_DIM_INACTIVE the other dim flags have no effect and the dimmed mark stays as
    // it was. With all three set, alpha 255 on an object neither selected nor focused goes to 127,
    // then to 63.
    if (font->uiFontFlags & ZUIFONT_DIM_INACTIVE) {
        font->uiFontFlags &= uint16_t(~ZUIFONT_DIMMED);
        if ((font->uiFontFlags & ZUIFONT_DIM_UNSELECTED) && !(font->uiFlags & ZUI_SELECTED)) {
            font->uiFontFlags |= ZUIFONT_DIMMED;
            colour.a = uint8_t(colour.a / 2);
        }
        if ((font->uiFontFlags & ZUIFONT_DIM_UNFOCUSED) && !(font->uiFlags & ZUI_FOCUSED)) {
            font->uiFontFlags |= ZUIFONT_DIMMED;
            colour.a = uint8_t(colour.a / 2);
        }
    }
    return colour;
}

void zUIFont_Render(xEnt* ent) {
    zUIFont* font = static_cast<zUIFont*>(ent);
    if (!xEntIsVisible(font)) return;
    // Worked out before the screen test because it also updates the dimmed mark, which thus
    // changes for objects without ZUI_SCREEN too.
    const iColor_tag colour = zUIFont_Colour(font);
    if (!(font->uiFlags & ZUI_SCREEN)) return;
    const zUIFontAsset& a = *font->fasset;
    const basic_rect<float> clip = {font->asset->pos.x / 640.0f, font->asset->pos.y / 480.0f,
                                    float(a.ui.dim[0]) / 640.0f, float(a.ui.dim[1]) / 480.0f};
    const iColor_tag backdrop = {a.bcolor[0], a.bcolor[1], a.bcolor[2], a.bcolor[3]};
    if (!font->text || font->textSize == 0 || font->text[0] == 0) {
        if (font->uiFontFlags & ZUIFONT_BACKDROP) render_fill_rect(clip, backdrop);
        return;
    }
    const float cw = float(a.cdim[0]) / 640.0f, ch = float(a.cdim[1]) / 480.0f;
    // A pitch of 18 and a width of 16 give a gap of 2 pixels; a pitch below the width gives a
    // negative gap.
    const float space = (float(a.space) - float(a.cdim[0])) / 640.0f;
    const xfont f = xfont::create(a.fontID, cw, ch, space, colour, clip);
    basic_rect<float> bounds = clip;
    bounds.x += float(a.inset[2]) / 640.0f;
    bounds.y += float(a.inset[0]) / 480.0f;
    bounds.w -= float(a.inset[2] + a.inset[3]) / 640.0f;
    bounds.h -= float(a.inset[0] + a.inset[1]) / 480.0f;
    uint32_t justify = XTB_XJUSTIFY_LEFT;
    if (font->uiFontFlags & ZUIFONT_RIGHT) justify = XTB_XJUSTIFY_RIGHT;
    // Tested last, so centre wins over right when both flags are set.
    if (font->uiFontFlags & ZUIFONT_CENTRE) justify = XTB_XJUSTIFY_CENTER;
    xtextbox tb = xtextbox::create(f, bounds, justify, 0.0f, 0.0f, 0.0f, 0.0f);
    tb.set_text(font->text, font->textSize);
    const uint16_t grow = font->uiFontFlags & (ZUIFONT_GROW_UP | ZUIFONT_GROW_DOWN);
    if (grow) {
        int32_t lines = 0;
        const float height = tb.yextent(float(a.max_height) / 480.0f, lines, true);
        // The box grows but does not shrink. At y 0.50 with height 0.10 and text needing 0.16,
        // growing both ways moves y to 0.47, up alone moves it to 0.44 with the bottom edge fixed,
        // and down alone leaves it at 0.50.
        if (height > tb.bounds.h) {
            const float more = height - tb.bounds.h;
            if (grow == (ZUIFONT_GROW_UP | ZUIFONT_GROW_DOWN))
                tb.bounds.y -= more * 0.5f;
            else if (grow == ZUIFONT_GROW_UP)
                tb.bounds.y -= more;
            tb.bounds.h = height;
        }
    }
    if (font->uiFontFlags & ZUIFONT_BACKDROP) render_fill_rect(clip, backdrop);
    tb.render(true);
}

int32_t zUIFontEventCB(xBase* from, xBase* to, uint32_t event, const float* param, xBase* widget) {
    zUIFont* font = reinterpret_cast<zUIFont*>(to);
    // Events handled here return 1 and do not reach zUIEventCB; the rest go to it unchanged.
    switch (event) {
    case kVisible:
    case kFastVisible:
    case kInvisible:
    case kFastInvisible: {
        const bool show = event == kVisible || event == kFastVisible;
        if (show && param && param[0] != 0.0f) setText(font, uint32_t(param[0]));
        if (show)
            xEntShow(font);
        else
            xEntHide(font);
        if (font->fasset->mode >= 3 && font->fasset->mode <= 5)
            zEntEvent("mnu4 xtocontinue", show ? kVisible : kInvisible);
        zUIRenderListMark();
        return 1;
    }
    case kReset: zUIFont_Reset(font); return 1;
    case kBackdropOn: font->uiFontFlags |= ZUIFONT_BACKDROP; return 1;
    case kBackdropOff: font->uiFontFlags &= uint16_t(~ZUIFONT_BACKDROP); return 1;
    // No parameter counts as id 0, which clears the text and its id; kClearText below leaves
    // textAssetID as it is.
    case kSetText: setText(font, param ? uint32_t(param[0]) : 0); return 1;
    case kClearText:
        font->text = nullptr;
        font->textSize = 0;
        return 1;
    default: return zUIEventCB(from, to, event, param, widget);
    }
}

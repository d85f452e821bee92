// Interface objects: their init from the asset, the focus and selection
// events, the pad's buttons turned into events on the focused object, the
// manager's lists and the drawing of all interface objects in their order.
#include "game/ui/zUI.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/anim/xAnim.h"
#include "engine/asset/xstransvc.h"
#include "engine/entity/xEntFrame.h"
#include "engine/model/xModel.h"
#include "engine/package/xpkrformat.h"
#include "engine/pad/xPad.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/sound/xSnd.h"
#include "engine/trc/xTRC.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "sdk/rw/rw_immediate.h"
#include "sdk/rw/rw_renderstate.h"
#include "sdk/rw/rw_raster.h"

// Turns pad presses into events on focused interface objects and draws the objects in a sorted
// order. In a frame, PreUpdate() has to run before Update(): the first stores the pressed buttons
// in uiButton, the second sends the event they stand for. zUIEventCB() changes an object's flags
// and visibility and then calls Touch(), which files it again in the two lists and marks the
// render list as out of date. zUIRenderAll() rebuilds that list when it is marked. Setup() fills
// the manager's lists from a scene and has to run again for a new one.
zUIMgr gUIMgr;

namespace {

constexpr uint8_t kTypeUI = 32;
constexpr uint8_t kTypeUIFont = 33;

// Events.
enum : uint32_t {
    kVisible = 3,
    kInvisible = 4,
    kReset = 10,
    kPadUp = 73,
    kPadDown = 74,
    kPadLeft = 76,
    kPadRight = 75,
    kPadStart = 71,
    kPadSelect = 72,
    kPadR1 = 69,
    kPadR2 = 70,
    kPadL1 = 67,
    kPadL2 = 68,
    kPadX = 63,
    kPadO = 65,
    kPadTriangle = 66,
    kPadSquare = 64,
    kSelect = 79,
    kUnselect = 80,
    kFocusOn = 81,
    kFocusOff = 82,
    kFocusOnSelect = 94,
    kFocusOffUnselect = 95,
    kChangeTexture = 501,
};

// Pad masks.
enum : uint32_t {
    kMaskStart = 0x1,
    kMaskSelect = 0x2,
    kMaskUp = 0x10,
    kMaskRight = 0x20,
    kMaskDown = 0x40,
    kMaskLeft = 0x80,
    kMaskL1 = 0x100,
    kMaskL2 = 0x200,
    kMaskR1 = 0x1000,
    kMaskR2 = 0x2000,
    kMaskX = 0x10000,
    kMaskO = 0x20000,
    kMaskTriangle = 0x40000,
    kMaskSquare = 0x80000,
};

// Both lists hold the same objects, each split in two: the entries before sPreFront pass
// preFront(), and those before sUpdFront pass updFront(). An object stores its own place in each
// list, so it can be moved or removed without a search.
std::vector<zUI*> sPre, sUpd;
int32_t sPreFront = 0, sUpdFront = 0;
std::vector<xEnt*> sRender;
bool sRenderDirty = true;
uint32_t sKeyIDs[8];
bool sKeyIDsSet = false;

void keyIDs() {
    if (sKeyIDsSet) return;
    const char* names[8] = {"KEY OFF 1 UI", "KEY OFF 2 UI", "KEY OFF 3 UI", "KEY OFF 4 UI",
                            "KEY ON 1 UI",  "KEY ON 2 UI",  "KEY ON 3 UI",  "KEY ON 4 UI"};
    for (int i = 0; i < 8; ++i) sKeyIDs[i] = xStrHash(names[i]);
    sKeyIDsSet = true;
}

bool isKey(uint32_t id) {
    keyIDs();
    return std::find(std::begin(sKeyIDs), std::end(sKeyIDs), id) != std::end(sKeyIDs);
}

// The same test opens zUI_PreUpdate(), so the two have to change together: focus alone isn't
// enough, the object must also take input or be selected.
bool preFront(const zUI* ui) {
    const uint32_t f = ui->uiFlags;
    return (f & ZUI_FOCUSED) && (f & (ZUI_TAKES_INPUT | ZUI_SELECTED));
}

bool updFront(const zUI* ui) { return xEntIsVisible(ui) != 0; }

// Moves ui into the front or back part of a list split at `front`, by
// swapping it with the object at the boundary.
void file(std::vector<zUI*>& list, int32_t& front, zUI* ui, uint16_t zUI::*index, bool wantFront) {
    // The stored index is believed only if the list really has ui there, so an object that isn't
    // listed is left alone. In A B | C D with front 2, moving D forward swaps it with C and gives
    // A B D | C with front 3; moving A back instead gives B | A C D with front 1. The order within
    // a part isn't kept.
    const uint16_t i = ui->*index;
    if (i >= list.size() || list[i] != ui) return;
    const bool inFront = int32_t(i) < front;
    if (inFront == wantFront) return;
    const int32_t j = wantFront ? front : front - 1;
    std::swap(list[i], list[size_t(j)]);
    list[i]->*index = i;
    list[size_t(j)]->*index = uint16_t(j);
    front += wantFront ? 1 : -1;
}

bool confirmed() { return gTrcPad[0].state == TRC_PadInserted; }

bool isPressStart(const zUI* ui) {
    return ui->base.id == xStrHash("MNU3 PRESS START UIF") || ui->base.id == xStrHash("MNU3 PRESS START 02 UIF");
}

// The buttons an object takes of the pad's pressed mask: one direction and
// any of the others.
uint32_t takenButtons(uint32_t pressed) {
    // Directions are tried as up, down, left, right, and the first one pressed wins. A mask of
    // 0x10090, which is X, left and up, gives 0x10010: up and X, without left.
    uint32_t out = 0;
    for (uint32_t dir : {kMaskUp, kMaskDown, kMaskLeft, kMaskRight})
        if (pressed & dir) {
            out |= dir;
            break;
        }
    return out | (pressed & (kMaskStart | kMaskSelect | kMaskR1 | kMaskR2 | kMaskL1 | kMaskL2 | kMaskX | kMaskO |
                             kMaskTriangle | kMaskSquare));
}

void setUpModel(zUI* ui) {
    if (!ui->model) return;
    xMat4x3* m = xModelGetFrame(ui->model);
    if (!m) return;
    xMat3x3Euler(m, ui->asset->ang.x, ui->asset->ang.y, ui->asset->ang.z);
    // Has to follow the rotation, which writes the same 3x3 part of the matrix and would undo the
    // scale.
    xMat3x3ScaleC(m, ui->asset->scale.x, ui->asset->scale.y, ui->asset->scale.z);
    m->pos = ui->asset->pos;
}

}  // namespace

void zUI_InitAs(zUI* ui, zUIAsset* asset, uint32_t type) {
    zEntInit(ui, &asset->ent, type);
    ui->sasset = asset;
    if (asset->ent.modelInfoID && !ui->model) zEntParseModelInfo(ui, asset->ent.modelInfoID);
    ui->update = zUI_Update;
    ui->base.eventHandler = zUIEventCB;
    // The links lie right behind the asset's 128 bytes and are used in place, so the asset must
    // stay in memory as long as the object.
    ui->base.links = ui->base.linkCount ? reinterpret_cast<const xLinkAsset*>(reinterpret_cast<uint8_t*>(asset) + 128)
                                        : nullptr;
    ui->uiFlags = asset->uiFlags;
    ui->uiButton = 0;
    // Marks the object as not listed; Touch() and Remove() leave the manager's lists alone for it
    // until Add() gives it real places.
    ui->preUpdateIndex = ui->updateIndex = 0xFFFF;
    if (ui->uiFlags & ZUI_SCREEN) ui->render = nullptr;
    xEntReset(ui);
    setUpModel(ui);
    zUIRenderListMark();
    keyIDs();
}

namespace {

// The event the first pressed button of the order sends.
uint32_t buttonEvent(uint32_t b, bool withVertical) {
    // At most one event comes out, for the first match in the order up, down, left, right and then
    // the buttons as listed. Start and X pressed together send only the Start event.
    if (withVertical) {
        if (b & kMaskUp) return kPadUp;
        if (b & kMaskDown) return kPadDown;
    }
    const struct {
        uint32_t mask, event;
    } kOrder[] = {{kMaskLeft, kPadLeft},   {kMaskRight, kPadRight}, {kMaskStart, kPadStart},
                  {kMaskSelect, kPadSelect}, {kMaskR1, kPadR1},       {kMaskR2, kPadR2},
                  {kMaskL1, kPadL1},       {kMaskL2, kPadL2},       {kMaskX, kPadX},
                  {kMaskO, kPadO},         {kMaskSquare, kPadTriangle}, {kMaskTriangle, kPadSquare}};
    for (const auto& o : kOrder)
        if (b & o.mask) return o.event;
    return 0;
}

// Sorts into three groups: textured and ordinary interface objects first, then screen objects
// without a texture, which are drawn as models, and text objects last, so that text lies on top.
// Within a group the larger z comes first: an object at z 5 is drawn before one at z 1 and is
// covered by it.
bool renderBefore(const xEnt* a, const xEnt* b) {
    const bool aText = a->base.baseType == kTypeUIFont, bText = b->base.baseType == kTypeUIFont;
    if (aText != bText) return bText;
    if (!aText) {
        const zUI* ua = static_cast<const zUI*>(a);
        const zUI* ub = static_cast<const zUI*>(b);
        const bool aModel = (ua->uiFlags & ZUI_SCREEN) && !ua->sasset->textureID;
        const bool bModel = (ub->uiFlags & ZUI_SCREEN) && !ub->sasset->textureID;
        if (aModel != bModel) return bModel;
    }
    return a->asset->pos.z > b->asset->pos.z;
}

void setState(RwRenderState s, int32_t v) { RwRenderStateSet(s, reinterpret_cast<void*>(static_cast<intptr_t>(v))); }

void renderTextured(zUI* ui) {
    RwTexture* tex = static_cast<RwTexture*>(xSTFindAsset(ui->sasset->textureID, nullptr));
    RwRaster* raster = tex ? RwTextureGetRaster(tex) : nullptr;
    // Positions are laid out for a height of 480 and stretched to 528, a factor of 1.1: a y of 240
    // becomes 264 and a height of 100 becomes 110. x isn't changed.
    const float x = ui->asset->pos.x, y = ui->asset->pos.y * 528.0f / 480.0f;
    const float w = float(ui->sasset->dim[0]), h = float(ui->sasset->dim[1]) * 528.0f / 480.0f;
    float z = RwIm2DGetNearScreenZ();
    // Keeps z a small step away from zero, on the side it was on.
    if (std::fabs(z) <= 0.00001f) z = z < 0.0f ? -0.00001f : 0.00001f;
    const zUIAsset& a = *ui->sasset;
    const float xs[4] = {x, x, x + w, x + w}, ys[4] = {y, y + h, y + h, y};
    const float* uv[4] = {a.uva, a.uvd, a.uvc, a.uvb};  // top-left, bottom-left, bottom-right, top-right
    RwIm2DVertex v[4] = {};
    for (int i = 0; i < 4; ++i) {
        RwIm2DVertexSetScreenX(&v[i], xs[i]);
        RwIm2DVertexSetScreenY(&v[i], ys[i]);
        RwIm2DVertexSetScreenZ(&v[i], z);
        RwIm2DVertexSetRecipCameraZ(&v[i], 1.0f);
        RwIm2DVertexSetU(&v[i], uv[i][0], 1.0f);
        RwIm2DVertexSetV(&v[i], uv[i][1], 1.0f);
        RwIm2DVertexSetIntRGBA(&v[i], 255, 255, 255, 255);
    }
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, raster);
    setState(rwRENDERSTATEVERTEXALPHAENABLE, 1);
    setState(rwRENDERSTATESRCBLEND, rwBLENDSRCALPHA);
    setState(rwRENDERSTATEDESTBLEND, rwBLENDINVSRCALPHA);
    setState(rwRENDERSTATESHADEMODE, rwSHADEMODEFLAT);
    setState(rwRENDERSTATEZWRITEENABLE, 0);
    RwImVertexIndex idx[6] = {0, 1, 2, 0, 2, 3};
    RwIm2DRenderIndexedPrimitive(rwPRIMTYPETRILIST, v, 4, idx, 6);
    // Only the shading mode and depth writing are set back for what is drawn next; the raster and
    // the blend states stay as they were set above.
    setState(rwRENDERSTATESHADEMODE, rwSHADEMODEGOURAUD);
    setState(rwRENDERSTATEZWRITEENABLE, 1);
}

void renderModel(zUI* ui) {
    const float w = float(ui->sasset->dim[0]) / 640.0f, h = float(ui->sasset->dim[1]) / 480.0f;
    if (!ui->model || w <= 0.0f || h <= 0.0f) return;
    // The rectangle is given as fractions of a 640 by 480 screen: an x of 320 and a width of 160
    // become 0.5 and 0.25.
    const basic_rect<float> r = {ui->asset->pos.x / 640.0f, ui->asset->pos.y / 480.0f, w, h};
    xMat4x3* m = xModelGetFrame(ui->model);
    if (m) {
        // The model is drawn at its own size into the rectangle.
        xMat3x3Euler(m, ui->asset->ang.x, ui->asset->ang.y, ui->asset->ang.z);
        m->pos = {0.0f, 0.0f, 0.0f};
    }
    xModelRender2D(*ui->model, r, xVec3{0.0f, 0.0f, -1.0f}, xVec3{0.0f, 0.0f, 0.0f});
}

}  // namespace

void zUI_Init() {}

void zUI_Init(void* object, void* asset) {
    zUI_InitAs(static_cast<zUI*>(object), static_cast<zUIAsset*>(asset), xPkrCode("UI  "));
}

void zUI_Reset(zUI* ui) {
    xEntReset(ui);
    setUpModel(ui);
    // Focus and selection gained since the start are lost here unless the asset's own flags have
    // them. The lists aren't touched; for a reset event, zUIEventCB() files the object again
    // afterwards.
    ui->uiFlags = ui->sasset->uiFlags;
    zUIRenderListMark();
}

void zUI_Save(zUI* ui, xSerial* s) { xEntSave(ui, s); }
void zUI_Load(zUI* ui, xSerial* s) { xEntLoad(ui, s); }

// Works in three cases. With the pad confirmed, the object takes its buttons. With a pad chosen
// but not confirmed, Start only confirms it again. With no pad chosen yet, Start counts only on a
// press-start object, and the pad that sent it becomes the active one.
void zUI_PreUpdate(zUI* ui, xScene*, float) {
    if (!(ui->uiFlags & ZUI_FOCUSED) || !(ui->uiFlags & (ZUI_TAKES_INPUT | ZUI_SELECTED))) return;
    _tagxPad* pad = xPadEnable(0);
    if (!pad || pad->state != XPAD_STATE_CONNECTED) return;
    if (confirmed()) {
        ui->uiButton = takenButtons(pad->pressed);
        if (ui->uiButton) ui->uiFlags |= ZUI_PRESSED;
    } else if (globals.activePadChosen) {
        if (pad->pressed & kMaskStart) {
            // Start is used up here, so objects later in the same pass, which now find the pad
            // confirmed, don't take it as a button of their own.
            pad->pressed &= ~kMaskStart;
            gTrcPad[0].state = TRC_PadInserted;
        }
    } else if (isPressStart(ui) && (pad->pressed & kMaskStart)) {
        // A negative port falls back to 0, as the index is unsigned.
        globals.activePadIndex = uint8_t(pad->port >= 0 ? pad->port : 0);
        globals.activePadChosen = 1;
        gTrcPad[0].id = globals.activePadIndex;
        gTrcPad[0].state = TRC_PadInserted;
        xPadRumbleEnable(globals.activePadIndex, 1);
        globals.activePad = pad;
        ui->uiButton = kMaskStart;
        ui->uiFlags |= ZUI_PRESSED;
    }
}

void zUI_Update(xEnt* ent, xScene*, float dt) {
    zUI* ui = static_cast<zUI*>(ent);
    if (!xEntIsEnabled(ui)) return;
    const bool visible = xEntIsVisible(ui) != 0;
    const bool screen = (ui->uiFlags & ZUI_SCREEN) != 0;
    // A screen object with a texture is drawn without its model, so its animation isn't advanced.
    if (visible && ui->model && ui->model->anim && (!screen || !ui->sasset->textureID))
        xAnimPlayUpdate(ui->model->anim, dt);
    if (confirmed() && ui->uiButton) {
        const uint32_t event = buttonEvent(ui->uiButton, true);
        if (event) zEntEvent(&ui->base, event);
        if (event == kPadR1) ui->uiButton = kMaskR1;
        if (event == kPadR2) ui->uiButton = kMaskR2;
    }
    // ZUI_PRESSED therefore lasts from zUI_PreUpdate() to the end of this update, and handlers of
    // the event above still see it.
    ui->uiFlags &= ~ZUI_PRESSED;
}

int32_t zUIEventCB(xBase*, xBase* to, uint32_t event, const float* param, xBase*) {
    zUI* ui = reinterpret_cast<zUI*>(to);
    const uint32_t musicObject = xStrHash("MNU4 CONTROL MUSIC GC/XB UIF");
    // Stays true for events that change what preFront() or updFront() test. The two combined focus
    // events clear it because the events they send come back through this handler and file the
    // object themselves.
    bool touch = true;
    switch (event) {
    case kVisible: xEntShow(ui); break;
    case kInvisible: xEntHide(ui); break;
    case kReset:
        if (ui->base.baseType == kTypeUIFont)
            zUIFont_Reset(static_cast<zUIFont*>(ui));
        else
            zUI_Reset(ui);
        break;
    case kSelect:
        ui->uiFlags |= ZUI_SELECTED;
        if (ui->base.id == musicObject) xSndPauseCategory(1u << SND_CAT_MUSIC, 0);
        break;
    case kUnselect:
        ui->uiFlags &= ~ZUI_SELECTED;
        if (ui->base.id == musicObject) xSndPauseCategory(1u << SND_CAT_MUSIC, 1);
        break;
    case kFocusOn:
        // The flag changes before the nested event, so the filing done for kVisible already counts
        // the object as focused.
        ui->uiFlags |= ZUI_FOCUSED;
        if (ui->uiFlags & ZUI_SHOW_ON_FOCUS) zEntEvent(&ui->base, kVisible);
        break;
    case kFocusOff:
        ui->uiFlags &= ~ZUI_FOCUSED;
        if (ui->uiFlags & ZUI_HIDE_ON_UNFOCUS) zEntEvent(&ui->base, kInvisible);
        break;
    case kFocusOnSelect:
        zEntEvent(&ui->base, kFocusOn);
        zEntEvent(&ui->base, kSelect);
        touch = false;
        break;
    case kFocusOffUnselect:
        zEntEvent(&ui->base, kFocusOff);
        zEntEvent(&ui->base, kUnselect);
        touch = false;
        break;
    case kChangeTexture: {
        const uint32_t id = param ? uint32_t(param[0]) : 0;
        // An id that names no loaded asset becomes 0, and a screen object then falls back to its
        // model. The asset itself is changed, so zUI_Reset(), which restores only the flags, keeps
        // the new texture. The drawing order depends on textureID, which is why the render list is
        // marked.
        ui->sasset->textureID = id && xSTFindAsset(id, nullptr) ? id : 0;
        zUIRenderListMark();
        touch = false;
        break;
    }
    default: touch = false; break;
    }
    if (touch && ui->base.baseType == kTypeUI) gUIMgr.Touch(ui);
    return 1;
}

void zUI_Render(xEnt* ent) {
    zUI* ui = static_cast<zUI*>(ent);
    if (xScrFxIsLetterbox() && isKey(ui->base.id)) return;
    if (!(ui->uiFlags & ZUI_SCREEN)) {
        xEntRender(ui);
        return;
    }
    if (ui->sasset->textureID)
        renderTextured(ui);
    else
        renderModel(ui);
}

// --- the manager -------------------------------------------------------------

void zUIMgr::Setup(zScene* scene) {
    // The lists point into the scene's own arrays, so the old entries have to go before another
    // scene is used. A null scene leaves both lists empty.
    sPre.clear();
    sUpd.clear();
    sPreFront = sUpdFront = 0;
    zUIRenderListMark();
    if (!scene) return;
    zUI* uis = static_cast<zUI*>(scene->typeObjects[kTypeUI]);
    const uint32_t count = uis ? scene->typeCount[kTypeUI] : 0;
    sPre.reserve(count);
    sUpd.reserve(count);
    for (uint32_t i = 0; i < count; ++i) Add(&uis[i]);
}

void zUIMgr::Add(zUI* ui) {
    ui->preUpdateIndex = uint16_t(sPre.size());
    sPre.push_back(ui);
    ui->updateIndex = uint16_t(sUpd.size());
    sUpd.push_back(ui);
    // Filed at the back, then moved to the front where it belongs.
    file(sPre, sPreFront, ui, &zUI::preUpdateIndex, preFront(ui));
    file(sUpd, sUpdFront, ui, &zUI::updateIndex, updFront(ui));
}

void zUIMgr::Remove(zUI* ui) {
    auto drop = [ui](std::vector<zUI*>& list, int32_t& front, uint16_t zUI::*index) {
        if (ui->*index >= list.size() || list[ui->*index] != ui) return;
        // Into the back part first; then the last of the back fills the hole.
        file(list, front, ui, index, false);
        // Read again because file() may have moved the object. Removing A from A B | C D first
        // gives B | A C D, then D takes A's place: B | D C. Filling the hole straight from the end
        // would put a back entry into the front part.
        const uint16_t i = ui->*index;
        zUI* last = list.back();
        list[i] = last;
        last->*index = i;
        list.pop_back();
        // Written last, since ui may itself be the last entry and the line that stores i would
        // overwrite the mark.
        ui->*index = 0xFFFF;
    };
    drop(sPre, sPreFront, &zUI::preUpdateIndex);
    drop(sUpd, sUpdFront, &zUI::updateIndex);
}

// Has to be called after a change of focus, selection, input flag or visibility; until then the
// object stays in the part its old state put it in.
void zUIMgr::Touch(zUI* ui) {
    file(sPre, sPreFront, ui, &zUI::preUpdateIndex, preFront(ui));
    file(sUpd, sUpdFront, ui, &zUI::updateIndex, updFront(ui));
    zUIRenderListMark();
}

void zUIMgr::PreUpdate(zScene* scene, float dt) {
    // zUI_PreUpdate() returns without writing uiButton for an object that takes no input, so
    // without this pass an object that lost the focus would send its last button again.
    for (zUI* ui : sPre) ui->uiButton = 0;
    for (zUI* ui : sPre) zUI_PreUpdate(ui, scene, dt);
}

void zUIMgr::Update(zScene* scene, float dt) {
    // An update can send events that end in Touch(). That swaps entries but leaves the length
    // alone, so this loop stays valid; Add() and Remove() change the length and must not be called
    // from inside it.
    for (zUI* ui : sUpd)
        if (ui->update) ui->update(ui, scene, dt);
}

int32_t zUIMgr_Count() { return int32_t(sPre.size()); }
zUI* zUIMgr_PreUpdateAt(int32_t i) { return i >= 0 && size_t(i) < sPre.size() ? sPre[size_t(i)] : nullptr; }
int32_t zUIMgr_PreUpdateFront() { return sPreFront; }
zUI* zUIMgr_UpdateAt(int32_t i) { return i >= 0 && size_t(i) < sUpd.size() ? sUpd[size_t(i)] : nullptr; }
int32_t zUIMgr_UpdateFront() { return sUpdFront; }

// --- drawing -------------------------------------------------------------------

void zUIRenderListMark() { sRenderDirty = true; }

void zUIRenderListBuild() {
    sRender.clear();
    // Cleared even when there is no scene, so the empty list then stays until the next mark.
    sRenderDirty = false;
    zScene* scene = zSceneGetCurrent();
    if (!scene) return;
    for (uint8_t type : {kTypeUI, kTypeUIFont}) {
        uint8_t* objects = static_cast<uint8_t*>(scene->typeObjects[type]);
        // The two types differ in size, so the arrays are walked in bytes; stepping with an xEnt
        // pointer would land inside the objects.
        const size_t stride = type == kTypeUI ? sizeof(zUI) : sizeof(zUIFont);
        for (uint32_t i = 0; objects && i < scene->typeCount[type]; ++i)
            sRender.push_back(reinterpret_cast<xEnt*>(objects + i * stride));
    }
    // The stable sort keeps objects of the same group and z in scene order, so their overlap
    // doesn't change from one rebuild to the next.
    if (sRender.size() >= 2) std::stable_sort(sRender.begin(), sRender.end(), renderBefore);
}

int32_t zUIRenderCount() { return int32_t(sRender.size()); }
xEnt* zUIRenderAt(int32_t i) { return i >= 0 && size_t(i) < sRender.size() ? sRender[size_t(i)] : nullptr; }

void zUIRenderAll() {
    if (sRenderDirty) zUIRenderListBuild();
    bool modelState = false;
    for (xEnt* ent : sRender) {
        // The list is built without regard to visibility, so hidden objects are passed over here.
        if (!xEntIsVisible(ent)) continue;
        if (ent->base.baseType == kTypeUIFont) {
            const zUIFont* font = static_cast<const zUIFont*>(ent);
            if (zGameIsPaused() && (font->uiFontFlags & ZUIFONT_HIDE_PAUSED)) continue;
            zUIFont_Render(ent);
            continue;
        }
        zUI* ui = static_cast<zUI*>(ent);
        if (!modelState && (ui->uiFlags & ZUI_SCREEN) && !ui->sasset->textureID) {
            // The 2D-model render state, once: no depth while the models are drawn flat.
            setState(rwRENDERSTATEZTESTENABLE, 1);
            modelState = true;
        }
        zUI_Render(ent);
    }
}

// Searches by the id in the asset, one object after another, and gives null when there is no
// scene, no array or no match.
zUI* findUI(zScene* scene, uint32_t id) {
    zUI* uis = scene ? static_cast<zUI*>(scene->typeObjects[kTypeUI]) : nullptr;
    for (uint32_t i = 0; uis && i < scene->typeCount[kTypeUI]; ++i)
        if (uis[i].sasset && uis[i].sasset->ent.base.id == id) return &uis[i];
    return nullptr;
}

zUIFont* findUIFont(zScene* scene, uint32_t id) {
    zUIFont* fonts = scene ? static_cast<zUIFont*>(scene->typeObjects[kTypeUIFont]) : nullptr;
    for (uint32_t i = 0; fonts && i < scene->typeCount[kTypeUIFont]; ++i)
        if (fonts[i].sasset && fonts[i].sasset->ent.base.id == id) return &fonts[i];
    return nullptr;
}

// No interface object takes the focus yet.
bool zUI_IsFocused(const xBase* ui) {
    // Interface and text objects are the entity types 32 and 33.
    if (!ui || (ui->baseType != 32 && ui->baseType != 33)) return false;
    // The cast is right only after the type test above, as uiFlags lies beyond the xBase part that
    // other object types share.
    return (reinterpret_cast<const zUI*>(ui)->uiFlags & ZUI_FOCUSED) != 0;
}

#pragma once
// Interface objects ('UI  ': a screen picture, a textured rectangle or a
// small model drawn into one), interface text objects ('UIFT'), the manager
// that files them for the frame's passes, and the pause menu's world map.
#include <cstdint>

#include "engine/objects/xBase.h"
#include "game/entity/zEnt.h"
#include "platform/math/iColor.h"

class xSerial;
struct xScene;
struct zScene;
struct xPortalAsset;
struct xIniFile;

// Interface flags.
enum : uint32_t {
    ZUI_TAKES_INPUT = 0x1,
    ZUI_SELECTED = 0x2,
    ZUI_SCREEN = 0x4,
    ZUI_FOCUSED = 0x8,
    ZUI_SHOW_ON_FOCUS = 0x10,
    ZUI_HIDE_ON_UNFOCUS = 0x20,
    ZUI_PRESSED = 0x40,
};

// Text flags of a text object.
enum : uint16_t {
    ZUIFONT_RIGHT = 0x2,
    ZUIFONT_CENTRE = 0x4,
    ZUIFONT_BACKDROP = 0x8,
    ZUIFONT_DIM_INACTIVE = 0x10,
    ZUIFONT_DIM_UNSELECTED = 0x20,
    ZUIFONT_DIM_UNFOCUSED = 0x40,
    ZUIFONT_DIMMED = 0x80,
    ZUIFONT_HIDE_PAUSED = 0x100,
    ZUIFONT_GROW_UP = 0x400,
    ZUIFONT_GROW_DOWN = 0x800,
};

// The interface asset after the entity header (host order once prepared).
struct zUIAsset {
    xEntAsset ent;
    uint32_t uiFlags;
    uint16_t dim[2];  // width, height in pixels of a 640 x 480 screen
    uint32_t textureID;
    float uva[2], uvb[2], uvc[2], uvd[2];  // top-left, top-right, bottom-right, bottom-left
};
static_assert(sizeof(zUIAsset) == 128, "interface asset as stored");

struct zUIFontAsset {
    zUIAsset ui;
    uint16_t uiFontFlags;
    uint8_t mode;  // the style
    uint8_t fontID;
    uint32_t textAssetID;
    uint8_t bcolor[4];
    uint8_t color[4];
    uint16_t inset[4];  // top, bottom, left, right
    uint16_t space;     // character pitch
    uint16_t unused;
    uint16_t cdim[2];   // character width, height
    uint32_t max_height;
};
static_assert(sizeof(zUIFontAsset) == 164, "interface text asset as stored");

struct zUI : zEnt {
    zUIAsset* sasset;
    uint32_t uiFlags;
    uint32_t uiButton;  // buttons pressed this frame
    uint16_t preUpdateIndex;
    uint16_t updateIndex;
};

struct zUIFont : zUI {
    zUIFontAsset* fasset;
    uint16_t uiFontFlags;
    uint32_t textAssetID;
    const char* text;  // 4 bytes into the text asset, or null
    uint32_t textSize;
};

// Module start-up.
void zUI_Init();
// Object init from its asset, through the object-type table.
void zUI_Init(void* ui, void* asset);
// The interface init of an object of the given asset type (the text
// object's init runs it first).
void zUI_InitAs(zUI* ui, zUIAsset* asset, uint32_t type);
void zUI_Reset(zUI* ui);
void zUI_Save(zUI* ui, xSerial* s);
void zUI_Load(zUI* ui, xSerial* s);
void zUI_Update(xEnt* ent, xScene* scene, float dt);
void zUI_PreUpdate(zUI* ui, xScene* scene, float dt);
void zUI_Render(xEnt* ent);
int32_t zUIEventCB(xBase* from, xBase* to, uint32_t event, const float* param, xBase* widget);

// The pause map: 15 worlds of up to 8 tasks.
constexpr int32_t ZUI_WORLDS = 15, ZUI_TASKS = 8;
// The worlds' codes and their tasks' codes from the settings file
// ("Menu01" .. "Menu15").
void zUI_ParseINI(xIniFile* ini);
// Finds the map's objects by name in the scene and fills the tasks' portals.
void zUI_ScenePortalInit(zScene* scene);
// The map shows the world of the current scene, no task chosen.
void zUI_ScenePortalSetToCurrentLevel(zScene* scene);
// Each paused frame: the shown world and task, their icons and texts, and
// travel when a found task is confirmed.
void zUI_ScenePortalUpdate();
// Every task's state as a signed 16-bit number, worlds and tasks in order.
void zUI_ScenePortalSave(xSerial* s);
void zUI_ScenePortalLoad(xSerial* s);
// A task of the shop-owner's world arrives at the marker that the first
// tasks of worlds 4 and 8 have opened.
void zUI_PortalToClattock(int32_t world, int32_t task);
// The pause manager's events: a text object's, and on UI Select the shown
// world's icon and task take the focus.
int32_t zUIPortalEventCB(xBase* from, xBase* to, uint32_t event, const float* param, xBase* widget);
void hideWorld();
void showWorld(int32_t world);
void init_orlsocks(zScene* scene);
void refresh_orlsocks(int32_t world);
// Set or clear the enabled flag and, for an entity, its visible flag.
void enable_ui(xBase* ui);
void disable_ui(xBase* ui);
// What the map shows now, for the tests and the trace.
int32_t zUI_MapWorld();
int32_t zUI_MapTask();
const char* zUI_MapSockText();
const xPortalAsset* zUI_MapTaskPortal(int32_t world, int32_t task);
void zUI_MapWorldCode(int32_t world, char out[3]);

void zUIFontInit();
void zUIFont_Init(void* font, void* asset);
void zUIFont_Reset(zUIFont* font);
void zUIFont_PreUpdate(zUIFont* font, xScene* scene, float dt);
void zUIFont_Update(xEnt* ent, xScene* scene, float dt);
void zUIFont_Render(xEnt* ent);
int32_t zUIFontEventCB(xBase* from, xBase* to, uint32_t event, const float* param, xBase* widget);
void zUIFont_Save(zUIFont* font, xSerial* s);
void zUIFont_Load(zUIFont* font, xSerial* s);
// The colour a text object draws in now: its text colour, the alpha halved
// for each dimming condition that holds (sets or clears its dimmed mark).
iColor_tag zUIFont_Colour(zUIFont* font);

struct zUIMgr {
    void Setup(zScene* scene);
    void PreUpdate(zScene* scene, float dt);
    void Update(zScene* scene, float dt);
    void Add(zUI* ui);
    void Remove(zUI* ui);
    // Files a 'UI  ' object again after its flags or visibility changed.
    void Touch(zUI* ui);
};
extern zUIMgr gUIMgr;
// The manager's two lists: the pre-update list (front: focused and taking
// input, or focused and selected) and the update list (front: visible).
int32_t zUIMgr_Count();
zUI* zUIMgr_PreUpdateAt(int32_t index);
int32_t zUIMgr_PreUpdateFront();
zUI* zUIMgr_UpdateAt(int32_t index);
int32_t zUIMgr_UpdateFront();

// Draws every visible interface and text object in the sorted order.
void zUIRenderAll();

// True when the interface object has the focus (its focus flag).
bool zUI_IsFocused(const xBase* ui);
// The sorted render list (rebuilt on the next draw after a change).
int32_t zUIRenderCount();
xEnt* zUIRenderAt(int32_t index);
void zUIRenderListMark();
// Gathers and sorts the render list now (the first draw after a mark does).
void zUIRenderListBuild();

zUI* findUI(zScene* scene, uint32_t id);
zUIFont* findUIFont(zScene* scene, uint32_t id);

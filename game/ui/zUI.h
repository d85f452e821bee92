#pragma once
// Interface objects, text interface objects, the interface manager and the
// pause menu's world map.
#include "engine/objects/xBase.h"

class xSerial;
struct xScene;
struct zScene;

struct zUI {
    xBase base;
};

struct zUIFont {
    xBase base;
};

// Module start-up.
void zUI_Init();
// Object init from its asset, through the object-type table.
void zUI_Init(void* ui, void* asset);
void zUI_Save(zUI* ui, xSerial* s);
void zUI_Load(zUI* ui, xSerial* s);

struct xIniFile;
// The pause map's worlds and their tasks from the settings file.
void zUI_ParseINI(xIniFile* ini);
void zUI_ScenePortalInit(zScene* scene);
void zUI_ScenePortalSetToCurrentLevel(zScene* scene);
void zUI_ScenePortalUpdate();
void zUI_ScenePortalSave(xSerial* s);
void zUI_ScenePortalLoad(xSerial* s);

void zUIFontInit();
void zUIFont_Init(void* font, void* asset);
void zUIFont_PreUpdate(zUIFont* font, xScene* scene, float dt);
void zUIFont_Save(zUIFont* font, xSerial* s);
void zUIFont_Load(zUIFont* font, xSerial* s);

struct zUIMgr {
    void Setup(zScene* scene);
    void PreUpdate(zScene* scene, float dt);
    void Update(zScene* scene, float dt);
};
// The scene's one interface manager: set up with the scene, its lists last
// through the scene's frames.
extern zUIMgr gUIMgr;

void zUIRenderAll();

// True when the interface object has the focus (its focus flag).
bool zUI_IsFocused(const xBase* ui);

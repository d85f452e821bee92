#include "game/ui/zUI.h"

namespace {

int32_t AcceptEvent(xBase*, xBase*, uint32_t, const float*, xBase*) { return 1; }

void InitBase(xBase* b, void* asset) {
    xBaseInit(b, static_cast<const xBaseAsset*>(asset));
    b->eventHandler = AcceptEvent;
}

}  // namespace

void zUI_Init() {}
void zUI_Init(void* ui, void* asset) { InitBase(&static_cast<zUI*>(ui)->base, asset); }
void zUI_Save(zUI* ui, xSerial* s) { xBaseSave(&ui->base, s); }
void zUI_Load(zUI* ui, xSerial* s) { xBaseLoad(&ui->base, s); }

void zUI_ScenePortalInit(zScene*) {}
void zUI_ScenePortalSetToCurrentLevel(zScene*) {}
void zUI_ScenePortalUpdate() {}
void zUI_ScenePortalSave(xSerial*) {}
void zUI_ScenePortalLoad(xSerial*) {}

void zUIFontInit() {}
void zUIFont_Init(void* font, void* asset) { InitBase(&static_cast<zUIFont*>(font)->base, asset); }
void zUIFont_PreUpdate(zUIFont*, xScene*, float) {}
void zUIFont_Save(zUIFont* font, xSerial* s) { xBaseSave(&font->base, s); }
void zUIFont_Load(zUIFont* font, xSerial* s) { xBaseLoad(&font->base, s); }

zUIMgr gUIMgr;

void zUIMgr::Setup(zScene*) {}
void zUIMgr::PreUpdate(zScene*, float) {}
void zUIMgr::Update(zScene*, float) {}

void zUIRenderAll() {}

void zUI_ParseINI(xIniFile*) {}

// No interface object takes the focus yet.
bool zUI_IsFocused(const xBase*) { return false; }

/*
 * Advances and draws the current scene once per frame. zSceneUpdate runs the managers, then walks
 * the scene's update list, where a table keyed by base type picks the update function and decides
 * whether it runs during pause. Drawing is split into the 3D scene, the screen effects, and the
 * text, UI and HUD layers, in that order. The two halves share file-level state: the update leaves
 * its time step and the screen offsets for the renderer to read. A pending portal is acted on at
 * the very end of an unpaused update, once everything else has run for the old scene.
 */
#include "game/scene/zSceneFrame.h"

#include "engine/asset/xstransvc.h"
#include "engine/cutscene/xCutscene.h"
#include "engine/env/xEnv.h"
#include "engine/light/xLightKit.h"
#include "engine/math/xMath.h"
#include "engine/model/xModelBucket.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/shadow/xShadow.h"
#include "engine/sky/xSkyDome.h"
#include "engine/trc/xTRC.h"
#include "game/render/zRenderState.h"
#include "game/shell/zMenu.h"
#include "platform/draw/iDraw.h"
#include "sdk/rw/rw.h"

#include "engine/cull/xUpdateCull.h"
#include "engine/entity/xEnt.h"
#include "engine/fx/xClimate.h"
#include "engine/model/xModel.h"
#include "game/lod/zLOD.h"
#include "game/render/zActionLine.h"
#include "game/worldobj/zCutsceneMgr.h"
#include "engine/fx/xFog.h"
#include "engine/pad/xPad.h"
#include "engine/particles/xPar.h"
#include "engine/objects/xBase.h"
#include "game/camera/zCameraFly.h"
#include "game/credits/xCM.h"
#include "game/fx/zFX.h"
#include "game/npc/zNPCMgr.h"
#include "game/scene/zScene.h"
#include "game/shell/zGame.h"
#include "game/shell/zGlobals.h"
#include "game/text/ztextbox.h"
#include "game/ui/zUI.h"
#include "engine/fx/xDecal.h"
#include "engine/draw/xDraw.h"
#include "engine/fx/xFX.h"
#include "game/hud/xhud.h"
#include "game/bosses/zNPCBoss.h"
#include "game/shell/zGameState.h"
#include "game/worldobj/xTimer.h"
#include "engine/sfx/xSFX.h"
#include "game/player/zCruiseBubble.h"
#include "game/player/zEntPlayer.h"
#include "game/player/zEntPlayerOOBState.h"
#include "game/worldobj/zBusStop.h"
#include "game/worldobj/zEntButton.h"
#include "game/worldobj/zEntPickup.h"
#include "game/worldobj/zEntSimpleObj.h"
#include "game/worldobj/zEnv.h"
#include "game/worldobj/zGust.h"
#include "game/worldobj/zDiscoFloor.h"
#include "game/worldobj/zLight.h"
#include "game/worldobj/zScript.h"
#include "game/worldobj/zSurface.h"
#include "game/worldobj/zTaxi.h"

#include <algorithm>

// The last nonzero step given to zSceneUpdate. zSceneRenderPreFX takes no time argument and passes
// this to the simple-object renderer.
float gSceneUpdateTime = 0.0f;
int32_t sSuddenMove = 0;
// Both remembered positions start at the origin, so a first update with the player or camera more
// than 5 units from it counts as a sudden move.
xVec3 sOldPosPlayer = {0, 0, 0};
xVec3 sOldPosCamera = {0, 0, 0};
int32_t enableScreenAdj = 0;
// The renderer applies these offsets whether or not adjust mode is on; enableScreenAdj only
// controls whether the pad can change them.
float offsetx = 0.0f;
float offsety = 0.0f;
float oldOffsetx = 0.0f;
float oldOffsety = 0.0f;
// Figures for the no-space message: stored by zSceneCardCheckStartup_set, read by cardMessage, and
// meaningless until the setter has run.
int32_t bytesNeeded = 0;
int32_t availOnDisk = 0;
int32_t neededFiles = 0;

namespace {

constexpr uint32_t kPadY = 0x40000;
constexpr uint32_t kPadX = 0x20000;
constexpr uint32_t kPadUp = 0x10;
constexpr uint32_t kPadDown = 0x40;
constexpr uint32_t kPadLeft = 0x80;
constexpr uint32_t kPadRight = 0x20;
constexpr float kOffsetLimit = 0.06f;
constexpr uint32_t kSceneB101 = 0x42313031;
constexpr uint32_t kSceneB201 = 0x42323031;
constexpr int32_t kStateSceneSwitch = 5;
constexpr float kSuddenMove = 5.0f;
constexpr uint32_t kShareNormal = 5;
constexpr uint32_t kShareAll = 100;

// Left squared to save a root; callers must square their limit too, so 5 units is tested as 25.
float distanceSquared(const xVec3& a, const xVec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

void entityUpdate(xBase* obj, xScene* sc, float dt) {
    // Only records that are entities carry the hook.
    if (!(obj->flags & XBASE_ENTITY)) return;
    // The cast does not adjust the pointer, so the xBase part has to sit at the very start of
    // xEnt.
    xEnt* ent = reinterpret_cast<xEnt*>(obj);
    if (ent->update) ent->update(ent, sc, dt);
}

// Pause predicates for the rule table. A null predicate there means the type stands still while
// the game is paused.
int32_t always(const xBase*) { return 1; }
// The cast relies on the table pairing this predicate with the timer type only; on another type it
// would read an unrelated field.
int32_t timerRunsPaused(const xBase* obj) { return reinterpret_cast<const xTimer*>(obj)->runsInPause != 0; }
int32_t surfaceRunsPaused(const xBase* obj) { return reinterpret_cast<const xSurface*>(obj)->state == 3; }

// Tracks are base type 63, as their objects are made.
const zSceneUpdateRule kRules[] = {
    {33, entityUpdate, always},
    {1, entityUpdate, nullptr},  {4, entityUpdate, nullptr},  {6, entityUpdate, nullptr},
    {8, entityUpdate, nullptr},  {9, entityUpdate, nullptr},  {10, entityUpdate, nullptr},
    {12, entityUpdate, nullptr}, {18, entityUpdate, nullptr}, {23, entityUpdate, nullptr},
    {24, entityUpdate, nullptr}, {27, entityUpdate, nullptr}, {41, entityUpdate, nullptr},
    {43, entityUpdate, nullptr}, {47, entityUpdate, nullptr}, {49, entityUpdate, nullptr},
    {63, entityUpdate, nullptr},
    {14, xTimerUpdate, timerRunsPaused},
    {42, zScriptUpdate, nullptr},
    {36, xFogUpdate, nullptr},
    {38, xParEmitterUpdate, nullptr},
    {39, xParSysUpdate, nullptr},
    {37, zLightUpdate, nullptr},
    {26, zSurfaceUpdate, surfaceRunsPaused},
    {50, zBusStop_Update, nullptr},
    {56, z_disco_floor::update, nullptr},
    {57, zTaxi_Update, nullptr},
    {62, zCameraFly_Update, nullptr},
};

// Whether the player's model or the main camera jumped more than 5 units
// since the last update; both remembered positions move on.
int32_t suddenMove() {
    // The comparison is strict: a move of (3, 4, 0) gives exactly 25 and does not count. Either
    // the player or the camera is enough to set the flag.
    int32_t moved = 0;
    xEnt* player = zEntPlayer_Entity();
    // Without a model the old player position is kept, so the next update that has one measures
    // the whole distance covered in between.
    if (player && player->model && player->model->mat) {
        const xVec3& pos = player->model->mat[0].pos;
        if (distanceSquared(pos, sOldPosPlayer) > kSuddenMove * kSuddenMove) moved = 1;
        sOldPosPlayer = pos;
    }
    const xVec3& cam = globals.camera.mat.pos;
    if (distanceSquared(cam, sOldPosCamera) > kSuddenMove * kSuddenMove) moved = 1;
    sOldPosCamera = cam;
    return moved;
}

// Dead zone of 45 either way, subtracted so that motion starts smoothly: 45 gives 0, 46 gives 1,
// 127 gives 82.
float stickStep(int8_t v) {
    if (v > 45) return std::min(float(v - 45), 90.0f);
    if (v < -45) return std::max(float(v + 45), -90.0f);
    return 0.0f;
}

}  // namespace

// Linear search where the first match wins. Null means the type has no per-frame update, and
// zSceneUpdate skips such objects. The result points into a static table and must not be freed.
const zSceneUpdateRule* zSceneUpdateRuleFor(uint8_t baseType) {
    for (const zSceneUpdateRule& r : kRules)
        if (r.baseType == baseType) return &r;
    return nullptr;
}

void zSceneScreenAdjustStep(uint32_t pressed, int8_t stickX, int8_t stickY) {
    // Y returns to the offsets saved by zSceneSetOldScreenAdj. X is tested afterwards, so pressing
    // both ends at zero.
    if (pressed & kPadY) {
        offsetx = oldOffsetx;
        offsety = oldOffsety;
    }
    if (pressed & kPadX) offsetx = offsety = 0.0f;
    float dx = stickStep(stickX);
    float dy = stickStep(stickY);
    // One direction per step, with up winning over down, left and right in that order. A press
    // moves 0.001, so 60 presses go from the centre to the limit.
    if (pressed & kPadUp)
        offsety -= 0.001f;
    else if (pressed & kPadDown)
        offsety += 0.001f;
    else if (pressed & kPadLeft)
        offsetx -= 0.001f;
    else if (pressed & kPadRight)
        offsetx += 0.001f;
    // The stick adds to the pad step and is not scaled by time: a full 127 adds 0.00006 * 82,
    // about 0.005 per call. Clamping last keeps the sum of both inputs within the limit.
    offsetx = std::clamp(offsetx + 0.00006f * dx, -kOffsetLimit, kOffsetLimit);
    offsety = std::clamp(offsety + 0.00006f * dy, -kOffsetLimit, kOffsetLimit);
}

void zSceneEnableScreenAdj(uint32_t enable) { enableScreenAdj = enable ? 1 : 0; }

void zSceneSetOldScreenAdj() {
    oldOffsetx = offsetx;
    oldOffsety = offsety;
}

uint32_t zScene_ScreenAdjustMode() { return static_cast<uint32_t>(enableScreenAdj); }

void zSceneCardCheckStartup_set(int32_t needed, int32_t available, int32_t files) {
    bytesNeeded = needed;
    availOnDisk = available;
    neededFiles = files;
}

void zSceneUpdate(float dt) {
    zScene* s = zSceneGetCurrent();
    // A zero step skips the whole update, including the portal switch at the end.
    if (!s || dt == 0.0f) return;
    const bool paused = zGameIsPaused() != 0;

    gSceneUpdateTime = dt;
    if (!paused) {
        zEntPickup_SceneUpdate(dt);
        zEntButton_SceneUpdate(dt);
    }
    xEntSetTimePassed(dt);
    // Not held back by pause, and neither are the screen adjustment, UI and text box updates
    // below.
    if (globals.activeCutsceneMgr) zCutsceneMgrUpdate(reinterpret_cast<xBase*>(globals.activeCutsceneMgr), s, dt);

    if (enableScreenAdj && globals.activePad) {
        const _tagxPad& pad = *globals.activePad;
        zSceneScreenAdjustStep(pad.pressed, pad.stickX, pad.stickY);
    }

    gUIMgr.PreUpdate(s, dt);
    // The type's objects form one contiguous array, so the first pointer and the count are enough
    // to walk it.
    if (zUIFont* fonts = static_cast<zUIFont*>(s->typeObjects[33]))
        for (uint32_t i = 0; i < s->typeCount[33]; ++i) zUIFont_PreUpdate(&fonts[i], s, dt);

    // NPCs get no time step while paused. Two scenes instead notify their boss code that the pause
    // is on.
    if (!paused) {
        zNPCMgr_sceneTimestep(s, dt);
    } else if (s->id == kSceneB101) {
        zNPCBKessra_GameIsPaused();
    } else if (s->id == kSceneB201) {
        zNPCBOrlup_GameIsPaused();
    }

    ztextbox::update_all(*s, dt);
    ztalkbox::update_all(*s, dt);
    gUIMgr.Update(s, dt);

    // Must come before the culling and level-of-detail updates. After a jump both get 100 in place
    // of 5, as results for the old position no longer fit.
    sSuddenMove = suddenMove();
    if (globals.updateCullMgr) xUpdateCull_Update(globals.updateCullMgr, sSuddenMove ? kShareAll : kShareNormal);

    for (uint32_t i = 0; i < s->updateCount; ++i) {
        xBase* obj = s->updateList[i];
        // Slots may be null, and culled objects stay in the list but are passed over, so the flag
        // has to be current before this loop.
        if (!obj || (obj->flags & XBASE_CULLED)) continue;
        const zSceneUpdateRule* rule = zSceneUpdateRuleFor(obj->baseType);
        if (!rule) continue;
        // While paused an object needs a predicate that accepts it: type 33 runs, a timer only
        // with runsInPause set, a surface only in state 3.
        if (paused && !(rule->runsWhilePaused && rule->runsWhilePaused(obj))) continue;
        rule->update(obj, s, dt);
    }

    if (!paused) zEntSimpleObj_MgrCustomUpdate(dt);

    if (paused) {
        zUI_ScenePortalUpdate();
    } else {
        zUI_ScenePortalSetToCurrentLevel(s);
    }
    zNPCCommon_EjectPhlemOnPawz();

    // Everything below stands still during pause. The combo display is hidden here because its own
    // update is not reached.
    if (paused) {
        zCombo_HideImmediately();
        return;  // a pending portal waits
    }
    zActionLineUpdate(dt);
    xFXStreakUpdate(dt);
    xFXShineUpdate(dt);
    xFXFireworksUpdate(dt);
    zLightningUpdate(dt);
    zGustUpdateFX(dt);
    xClimateUpdate(&gClimate, dt);
    zShrapnel_Update(dt);
    zCombo_Update(dt);
    zFXUpdate(dt);
    zLOD_Update(sSuddenMove ? kShareAll : kShareNormal);
    zParPTankUpdate(dt);
    xDecalUpdate(dt);
    xCMupdate(dt);
    // Kept last so that the effects above finish their step before the state changes. The pointer
    // is not cleared here.
    if (s->pendingPortal) zGameStateSwitch(kStateSceneSwitch);
}

namespace {

// The world the scene's models are lit in.
RpWorld* sceneWorld(zScene* s) { return s->env && s->env->geom ? s->env->geom->world : nullptr; }

void lightKitOn(xLightKit* kit, RpWorld* world) { xLightKit_Enable(kit, world); }

// The memory card's no-space message of the first boot's card check.
void cardMessage() {
    // Shown only in mode 1, states 0 and 1; the final argument tells the two states apart.
    const int32_t state = zGameStateGet();
    if (zGameModeGet() == 1 && (state == 0 || state == 1))
        render_mem_card_no_space(bytesNeeded, availOnDisk, neededFiles, state == 0);
}

}  // namespace

void zSceneRenderPreFX() {
    zScene* s = zSceneGetCurrent();
    if (!s) return;
    // Null when the scene has no environment or geometry; the calls below are still made with it.
    RpWorld* world = sceneWorld(s);
    iDrawSetDisplayOffset(offsetx, offsety);
    lightKitOn(nullptr, world);

    zRenderState(SDRS_SkyBack);
    xSkyDome_Render();
    zRenderState(SDRS_Environment);
    // The local lights are added for the environment alone and must come off again before the
    // models are drawn.
    zLightAddLocalEnv();
    zEnvRender(s->envObject);
    zLightRemoveLocalEnv();
    zRenderState(SDRS_OpaqueModels);
    z_disco_floor::render_all();

    xModelBucket_Begin();
    zEntSimpleObj_MgrUpdateRender(world, gSceneUpdateTime);
    zEntSimpleObj_MgrCustomRender();

    // Triggers, pickups and simple objects lead the all-entity list and are
    // drawn by their own paths.
    uint32_t first = s->typeCount[1] + s->typeCount[4] + s->typeCount[11];
    xEnt* player = nullptr;
    // The index is signed so the countdown can end below zero when nothing is skipped. With 10, 20
    // and 30 objects of the three leading types, the loop stops after index 60.
    for (int32_t i = int32_t(s->entityCount) - 1; i >= int32_t(first); --i) {
        xEnt* ent = s->entities[i];
        if (ent->collType == XENT_COLLTYPE_TRIG) continue;
        if (ent->collType == XENT_COLLTYPE_PLYR) {
            // Held back until the other entities and opaque buckets are drawn. The rescue's render
            // call is the last test below, so it is not made for a hidden player.
            player = ent;
            continue;
        }
        if (!ent->render) continue;
        // Set for each entity drawn, since the previous one's kit is still on; the last stays on
        // until the reset after the loop.
        lightKitOn(ent->lightKit, world);
        ent->render(ent);
    }
    zShrapnel_Render();
    if (zEntPickup* pk = s ? static_cast<zEntPickup*>(s->typeObjects[4]) : nullptr) zEntPickup_Render(pk, s->typeCount[4]);
    xModelBucket_RenderOpaque();
    zNPCCommon_Glyphs_RenderAll(1);
    zNPCCommon_Hazards_RenderAll(1);
    lightKitOn(nullptr, world);
    if (zEntPickup* pk = s ? static_cast<zEntPickup*>(s->typeObjects[4]) : nullptr) zEntPickup_RenderList(pk, s->typeCount[4]);
    // The out-of-bounds rescue may draw the player itself.
    if (player && player->render && globals.playerHiddenCount <= 0 && !oob_state::render()) {
        lightKitOn(player->lightKit, world);
        player->render(player);
        lightKitOn(nullptr, world);
    }

    xCutscene* csn = globals.activeCutsceneMgr ? globals.activeCutsceneMgr->csn : nullptr;
    if (csn && csn->Ready) {
        const xEnvAsset* env = s->envObject ? s->envObject->easset : nullptr;
        // An id of zero skips the lookup. With no kit found, the cutscene is drawn with the kit
        // already switched off above.
        xLightKit* kit = env && env->objectLightKit ? static_cast<xLightKit*>(xSTFindAsset(env->objectLightKit, nullptr))
                                                   : nullptr;
        if (kit) lightKitOn(kit, world);
        xCutscene_Render(csn, nullptr, nullptr, nullptr);
        lightKitOn(nullptr, world);
    }

    // The player's shadow model is enabled only around the shadow manager's pass.
    zEntPlayer_ShadowModelEnable();
    xShadowManager_Render();
    zEntPlayer_ShadowModelDisable();
    xShadowSimple_Render();

    // Blended models follow the opaque ones and shadows, so that they mix with what is already on
    // screen.
    zRenderState(SDRS_AlphaModels);
    xModelBucket_RenderAlpha();
    z_disco_floor::effects_render_all();
    xFXRingRender();
    zRenderState(SDRS_Lightning);
    zLightningRender();
    zActionLineRender();
    zRenderState(SDRS_Streak);
    xFXStreakRender();
    xFXShineRender();
    xFXRibbonRender();
    xFXAuraRender();
    zRenderState(SDRS_Particles);
    if (xParSys* systems = static_cast<xParSys*>(s->typeObjects[39]))
        for (uint32_t i = 0; i < s->typeCount[39]; ++i) xParSysRender(&systems[i].base);
    lightKitOn(nullptr, world);

    zRenderState(SDRS_NPCVisual);
    zNPCMgr_scenePostRender();
    zNPCCommon_Glyphs_RenderAll(0);
    zNPCCommon_Hazards_RenderAll(0);
    // Set again because the NPC pass above switched to its own state.
    zRenderState(SDRS_AlphaModels);
    xParMgrRender();
    zParPTankRender();
    xPTankPoolRender();
    zNPCMgr_scenePostParticleRender();
    xDecalRender();
}

void zSceneRenderPostFX() {
    zRenderState(SDRS_Glare);
    xScrFXGlareRender(globals.camera.lo_cam);
    xScrFXFullScreenGlareRender();
    cardMessage();
    cruise_bubble::render_screen();
    oob_state::fx_render();
    zRenderState(SDRS_Font);
    ztextbox::render_all();
    ztalkbox::render_all();
    zRenderState(SDRS_Font);

    xDrawEnd();
    xDrawBegin();
    // The two-dimensional layers go over a cleared depth buffer.
    if (RwCamera* cam = globals.camera.lo_cam) {
        // The clear belongs outside an open camera update, so the update is closed and reopened
        // around it. Only depth is cleared: the picture stays, and scene geometry can no longer
        // hide the UI.
        RwCameraEndUpdate(cam);
        RwCameraClear(cam, nullptr, rwCAMERACLEARZ);
        RwCameraBeginUpdate(cam);
    }
    zUIRenderAll();

    // Outside play the menus' bubbles go over the UI; in play the tanks were
    // drawn with the scene and are not drawn twice.
    const int32_t mode = zGameModeGet();
    if (mode != eGameMode_Game && mode != eGameMode_Stall) {
        RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
        zSceneSpawnRandomBubbles();
        // zSceneUpdate returns before its own tank update while paused, so the bubbles are moved
        // here, before they are drawn.
        if (mode == eGameMode_Pause || mode == eGameMode_Save) zParPTankUpdate(sTimeElapsed);
        zParPTankRender();
    }
    if (mode != 4 && mode != 9 && mode != 11) {
        zRenderState(SDRS_HUD);
        zhud::render();
    }

    xParMgrRender();
    if (!zGameIsPaused()) xCMrender();
    // Repeated because the UI and HUD have been drawn since the first call and could cover the
    // message.
    cardMessage();
    xTRCRender();
    if (zGameModeGet() == 1 && zGameStateGet() == 3) xScrFxDrawScreenSizeRectangle();
}

void zSceneSpawnRandomBubbles() {
    RwCamera* cam = RwCameraGetCurrentCamera();
    // RenderWare has a current camera only between begin and end update, so a call outside that
    // span does nothing.
    if (!cam || !RwCameraGetFrame(cam) || zMenuIsFirstBoot()) return;
    const float r = xurand();
    // If xurand is even over 0 to 1, about 3 calls in 200 get past this.
    if (!(r > 0.985f)) return;
    const float s = xurand();
    // The digits of r choose the sign: 0.98715 gives 9871, odd, so +s; 0.98725 gives 9872, even,
    // so -s.
    const float side = (static_cast<int32_t>(10000.0f * r) & 1) ? s : -s;
    const RwMatrix* m = RwFrameGetLTM(RwCameraGetFrame(cam));
    // Starts 1.5 units ahead of the camera and 0.7 below it, shifted along its right axis by side.
    const float pos[3] = {m->pos.x + m->right.x * side - m->up.x * 0.7f + m->at.x * 1.5f,
                          m->pos.y + m->right.y * side - m->up.y * 0.7f + m->at.y * 1.5f,
                          m->pos.z + m->right.z * side - m->up.z * 0.7f + m->at.z * 1.5f};
    zFX_SpawnBubbleMenuTrail(pos, 1, nullptr, nullptr);
}

void zSceneUpdateSFXWidgets() {
    zScene* s = zSceneGetCurrent();
    if (s && s->typeObjects[19]) xSFXUpdateEnvironmentalStreamSounds(static_cast<xSFX*>(s->typeObjects[19]), s->typeCount[19]);
}

void zScene_UpdateFlyToInterface(float dt) {
    zScene* s = zSceneGetCurrent();
    if (s && s->typeObjects[4]) zEntPickup_UpdateFlyToInterface(static_cast<zEntPickup*>(s->typeObjects[4]), s->typeCount[4], dt);
}

void zSceneRender() {
    zSceneRenderPreFX();
    // Runs between the halves, so the screen effects cover the 3D scene but not the text, UI and
    // HUD drawn after them.
    xScrFxRender(globals.camera.lo_cam);
    zSceneRenderPostFX();
}

// Set-up of the player from the scene's 'PLYR' asset, its reset whenever the
// scene restarts, its exit; the characters' models, parts, tags and settings
// completion, the inventory reset, the hit transitions and the slide tracks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/anim/xAnim.h"
#include "engine/asset/xstransvc.h"
#include "engine/camera/xCamera.h"
#include "engine/entity/xEntCollide.h"
#include "engine/entity/xEntDrive.h"
#include "engine/entity/xEntFrame.h"
#include "engine/entity/xFFX.h"
#include "engine/light/xLightKit.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/util/xString.h"
#include "game/camera/zCamera.h"
#include "game/entity/zEnt.h"
#include "game/fx/zFX.h"
#include "game/player/zCruiseBubble.h"
#include "game/player/zEntPlayerBungeeState.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/player/zEntPlayerSoundInternal.h"
#include "game/player/zEntPlayerLasso.h"
#include "game/player/zEntPlayerOOBState.h"
#include "game/scene/zScene.h"
#include "game/shell/zGameState.h"
#include "game/worldobj/xEntBoulder.h"
#include "game/worldobj/zGust.h"
#include "platform/model/iModel.h"
#include "sdk/os/os.h"

// Builds the player for a scene, returns it to a starting state and lets go of its models on exit.
// zEntPlayer_Init makes the entity and the character models first, because parts, tags, lasso,
// dome variant and settings all work on those models, and it finishes through zEntPlayerPreReset
// and zEntPlayerReset. The reset works on models that already exist: it clears the move state in
// globals, installs hooks and calls the resets of the floor, frame, drive and render statics.
// Animation swaps of the dome variant are recorded, so that the next set-up or zEntPlayerExit can
// undo them.
void zEntPlayer_ResetDriveStatics();

namespace {
constexpr uint32_t kLightKitTag = 0x54494B4C;
constexpr uint32_t kOrlupModelInfo = 0x791025AC;
constexpr uint32_t kKessraModelInfo = 0xC0E34B23;
constexpr uint32_t kModelType = 0x4D4F444C;      // 'MODL'
constexpr uint32_t kModelInfoType = 0x4D494E46;  // 'MINF'
constexpr uint32_t kPlayerType = 0x504C5952;     // 'PLYR'
constexpr uint32_t kParamFloatList = 6;       // "NonRandomTalkAnims" holds up to six
// Both flags are cleared together to hide a part.
constexpr uint16_t kPartHiddenMask = kModelRender | kModelEvaluate;

enum : uint32_t { kPartArmL = 1, kPartArmR = 2, kPartBody = 0, kPartShadowFirst = 10 };

// The player's frame and collision record live with the player.
xEntFrame sFrame;
xEntCollis sCollis;

// Emitters of the player's effects (null when the scene has none).
xParEmitter* sEmitSpinBubbles = nullptr;
xParEmitter* sEmitCloud = nullptr;
xParEmitter* sEmitStank = nullptr;
xParEmitter* sEmitBFX = nullptr;

// Made anew by each zEntPlayerReset, and null when the scene lacks the asset.
xModelInstance* sReticleModel = nullptr;
void* sLaneTexture = nullptr;

xFFXRotMatchState* sRotMatch = nullptr;

// The dome variant's swaps of animation data, written back at the next init.
struct Swap {
    // Points at the cell inside the normal table's animation file, so the file must still exist
    // when the swap is written back.
    void** slot;
    void* previous;
    // The duration belongs to the whole file, so records for several cells of one grid name the
    // same slot and hold the same earlier value.
    float* durationSlot;
    float previousDuration;
};
constexpr uint32_t kSwapMax = 64;
Swap sSwaps[kSwapMax];
uint32_t sSwapCount = 0;

constexpr uint32_t kHitchMax = 16;
xEnt* sHitchList[kHitchMax];

// Per level, the socks there are to find, by level prefix.
struct SockRow {
    const char code[3];
    uint32_t total;
};
const SockRow kSockTotals[] = {
    {"QH", 8}, {"VH", 14}, {"QD", 9}, {"ZC", 11}, {"WV", 4}, {"YD", 9}, {"YR", 10}, {"VG", 7}, {"WY", 3}, {"DY", 5}, {"", 0},
};

// A character's model from its asset: a model asset is instanced as it is;
// a model-information asset is built by the game entities' model builder.
xModelInstance* characterModelFrom(uint32_t id, xEnt* owner)
{
    st_PKR_ASSET_TOCINFO info = {};
    // An id of 0 or an unknown asset gives no model, and callers must accept null.
    if (!id || !xSTGetAssetInfo(id, &info)) return nullptr;
    uint32_t size = 0;
    if (info.typeref && info.typeref->typetag == kModelInfoType) {
        const void* minf = xSTFindAsset(id, &size);
        return minf ? zEntRecurseModelInfo(minf, size, owner, 0) : nullptr;
    }
    // An asset without type information passes this test and is treated as a plain model.
    if (info.typeref && info.typeref->typetag != kModelType) return nullptr;
    RpAtomic* atomic = static_cast<RpAtomic*>(xSTFindAsset(id, &size));
    if (!atomic) return nullptr;
    xModelInstance* m = xModelInstanceAlloc(atomic, owner, 0, 0, nullptr);
    if (!m) return nullptr;
    // Each call yields the atomic after the one given, until none is left. All further instances
    // hang on the first, which is the model returned.
    for (RpAtomic* a = iModelFile_RWMultiAtomic(atomic); a; a = iModelFile_RWMultiAtomic(a)) {
        xModelInstance* more = xModelInstanceAlloc(a, owner, kModelCopyParent, 0, nullptr);
        // When an instance can't be made, the model keeps the pieces it has so far instead of
        // failing as a whole.
        if (!more) break;
        xModelInstanceAttach(more, m);
    }
    return m;
}

// The light kit whose id follows the links; only a kit with its tag counts.
xLightKit* lightKitAfterLinks(const uint8_t* asset, uint32_t size)
{
    // A size of 0 also ends here, so a player set up without a known asset size gets no light kit.
    if (!asset || size < sizeof(xEntAsset)) return nullptr;
    const xBaseAsset* h = reinterpret_cast<const xBaseAsset*>(asset);
    // The id comes straight after the entity asset and its links. The sum is taken in 64 bits so
    // that a large link count can't wrap round and pass the size check.
    const uint64_t at = sizeof(xEntAsset) + uint64_t(h->linkCount) * sizeof(xLinkAsset);
    if (at + sizeof(uint32_t) > size) return nullptr;
    uint32_t id;
    // Copied byte by byte, since nothing here ensures that the id is aligned.
    std::memcpy(&id, asset + at, sizeof id);
    st_PKR_ASSET_TOCINFO info = {};
    constexpr uint32_t kLightKitType = 0x4C4B4954;  // 'LKIT'
    if (!id || !xSTGetAssetInfo(id, &info) || !info.typeref || info.typeref->typetag != kLightKitType) return nullptr;
    uint32_t kitSize = 0;
    void* data = xSTFindAsset(id, &kitSize);
    // The size is checked before the data is prepared or read as a kit.
    if (!data || kitSize < sizeof(xLightKit)) return nullptr;
    xLightKit_Prepare(data, kitSize);
    xLightKit* kit = static_cast<xLightKit*>(data);
    return kit->tagID == kLightKitTag ? kit : nullptr;
}

// The parts of the title character: instance i of the model chain is part k
// when the settings file names i for k.
void resolveParts()
{
    // A part that no instance matches must read as null, not as a model from an earlier set-up.
    for (xModelInstance*& p : globals.partModel) p = nullptr;
    uint32_t i = 0;
    for (xModelInstance* m = globals.characterModel[ePlayer_Wexley]; m; m = m->next, ++i)
        for (int k = 0; k < kPlayerPartCount; ++k)
            if (globals.partIndex[k] == i) globals.partModel[k] = m;
    xModelInstance* title = globals.characterModel[ePlayer_Wexley];
    // Parts from index 10 on take the title model as parent and share its matrix. The title model
    // itself is skipped, as it would become its own parent.
    for (int k = kPartShadowFirst; k < kPlayerPartCount; ++k) {
        xModelInstance* p = globals.partModel[k];
        if (!p || !title || p == title) continue;
        p->parent = title;
        p->flags |= kModelShareParent;
        p->mat = title->mat;
    }
}

void writeBackSwaps() { zEntPlayer_DomeRestore(); }

// The dome variant: its atomics for the arms and the body, and its
// animations in place of the normal table's where the states match.
void domeVariant()
{
    // Undone first, so that dome data from an earlier set-up is never recorded as the normal data.
    writeBackSwaps();
    uint32_t size = 0;
    if (RpAtomic* dome = static_cast<RpAtomic*>(xSTFindAsset(xStrHash("wexley_bind_airholt.dff"), &size))) {
        // The dome file's atomics are taken in order: the first goes to part 1, the second to part
        // 2 and the third to part 0. A missing atomic or part leaves the normal one in place.
        RpAtomic* atoms[3] = {dome, nullptr, nullptr};
        atoms[1] = iModelFile_RWMultiAtomic(atoms[0]);
        atoms[2] = atoms[1] ? iModelFile_RWMultiAtomic(atoms[1]) : nullptr;
        const uint32_t parts[3] = {kPartArmL, kPartArmR, kPartBody};
        for (int i = 0; i < 3; ++i)
            if (atoms[i] && globals.partModel[parts[i]]) globals.partModel[parts[i]]->data = atoms[i];
    }
    xAnimTable* normal = static_cast<xAnimTable*>(xSTFindAsset(xStrHash("wexley_bind.ATBL"), &size));
    xAnimTable* domeTable = static_cast<xAnimTable*>(xSTFindAsset(xStrHash("wexley_bind_airholt.ATBL"), &size));
    zEntPlayer_DomeSwap(normal, domeTable);
}

// Gathers up to 16 destructibles, platforms and simple objects whose model is the trailer hitch.
// The list is handed on even when it is empty, so a scene without hitches passes a count of 0.
void collectHitches()
{
    uint32_t n = 0;
    zScene* s = globals.sceneCur;
    const uint32_t hitch = xStrHash("trailer_hitch");
    for (uint32_t i = 0; s && s->objects && i < s->objectCount && n < kHitchMax; ++i) {
        xBase* b = s->objects[i];
        // Only objects with this flag are entities, so the cast below depends on it.
        if (!b || !(b->flags & XBASE_ENTITY)) continue;
        if (b->baseType != kBaseDestructible && b->baseType != kBasePlatform && b->baseType != kBaseSimple) continue;
        const xEnt* e = reinterpret_cast<const xEnt*>(b);
        if (e->asset && e->asset->modelInfoID == hitch) sHitchList[n++] = reinterpret_cast<xEnt*>(b);
    }
    zEntPlayer_SetHitches(sHitchList, n);
}

// Starts the first state of the model's table at time 0. Models without an animation, a table or a
// single are left alone, which lets callers pass null.
void putInFirstState(xModelInstance* m)
{
    if (!m || !m->anim || !m->anim->table || !m->anim->single) return;
    xAnimPlaySetState(m->anim->single, m->anim->table->stateList, 0.0f);
}
}  // namespace

// Goes from the newest record to the oldest. If two dome states changed the same cell, the second
// record holds dome data and the first holds the original, so the original must be written last.
void zEntPlayer_DomeRestore()
{
    for (uint32_t i = sSwapCount; i-- > 0;) {
        *sSwaps[i].slot = sSwaps[i].previous;
        *sSwaps[i].durationSlot = sSwaps[i].previousDuration;
    }
    // With the count at 0 a second call does nothing, so exit and the next set-up can both call
    // this.
    sSwapCount = 0;
}

// Replaces the data pointers inside the normal table's files, not the states themselves. Returns
// the number of cells recorded, or 0 when either table is missing.
uint32_t zEntPlayer_DomeSwap(xAnimTable* normal, xAnimTable* domeTable)
{
    if (!normal || !domeTable) return 0;
    for (xAnimState* ds = domeTable->stateList; ds; ds = ds->next) {
        // States with flag 0x40000000, and those without a name or data, take no part in the swap.
        if ((ds->userFlags & 0x40000000) || !ds->name || !ds->data) continue;
        xAnimState* ns = xAnimTableGetState(normal, ds->name);
        if (!ns || !ns->data || !ns->data->rawData || !ds->data->rawData) continue;
        xAnimFile* nf = ns->data;
        xAnimFile* df = ds->data;
        // Grids of different sizes swap only the part they share.
        const uint32_t nCols = nf->numAnims[0] ? nf->numAnims[0] : 1;
        // A count of 0 stands for a single row or column.
        const uint32_t nRows = nf->numAnims[1] ? nf->numAnims[1] : 1;
        const uint32_t dCols = df->numAnims[0] ? df->numAnims[0] : 1;
        const uint32_t dRows = df->numAnims[1] ? df->numAnims[1] : 1;
        const uint32_t cols = std::min(nCols, dCols);
        const uint32_t rows = std::min(nRows, dRows);
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < cols; ++c) {
                if (sSwapCount >= kSwapMax) {
                    OSReport("zEntPlayer: the dome variant swaps more than %u animations; the rest keep theirs\n",
                             kSwapMax);
                    return sSwapCount;
                }
                // Each grid is indexed by its own width. With a normal grid of 3 columns and a
                // dome grid of 2, row 1 column 1 is cell 4 in the first and cell 3 in the second.
                void** slot = &nf->rawData[r * nCols + c];
                sSwaps[sSwapCount++] = {slot, *slot, &nf->duration, nf->duration};
                *slot = df->rawData[r * dCols + c];
            }
        // Changed only after the cells are recorded, so every record of this file keeps the
        // earlier duration.
        nf->duration = df->duration;
    }
    return sSwapCount;
}

xModelInstance* zEntPlayer_ReticleModel() { return sReticleModel; }
xParEmitter* zEntPlayer_SpinBubbleEmitter() { return sEmitSpinBubbles; }
xParEmitter* zEntPlayer_BreathEmitter() { return sEmitStank; }
xParEmitter* zEntPlayer_StunEmitter() { return sEmitBFX; }

// A size of 0 means unknown: the size and link checks are skipped, and no light kit is looked for.
void zEntPlayer_Init(xEnt* ent, void* asset) { zEntPlayer_Init(ent, asset, 0); }

// The numbered steps depend on each other: models come before whatever reads them, and the resets
// come last. An asset known to be too small, or an entity other than the player block's, leaves
// everything untouched.
void zEntPlayer_Init(xEnt* ent, void* assetData, uint32_t assetSize)
{
    if (!ent || !assetData) return;
    if (assetSize && assetSize < sizeof(xEntAsset)) {
        OSReport("zEntPlayer_Init: the player asset holds %u bytes, fewer than an entity's; no player\n", assetSize);
        return;
    }
    xEntAsset* asset = static_cast<xEntAsset*>(assetData);

    // 1. The entity: a player-type entity with its model, a sphere bound, its
    // own frame and collision record, and its shadow.
    if (ent != zEntPlayer_Entity()) {
        OSReport("zEntPlayer_Init: only the player block's entity is the player\n");
        return;
    }
    // Remembers a model the entity already had, in case it has none after zEntInit. Only when both
    // are missing is one made from the asset.
    xModelInstance* model = ent->model;
    zEntInit(&globals.player, asset, kPlayerType);
    if (ent->model) model = ent->model;
    ent->bound.sph = {asset->pos, kPlayerRadius};
    ent->frame = &sFrame;
    ent->collis = &sCollis;
    sCollis.checkMask = 0x2F;
    sCollis.penMask = 0x2E;
    sCollis.postCollide = nullptr;
    // Stays empty until zEntPlayerReset installs PlayerDepenQuery.
    sCollis.depenQuery = nullptr;
    if (!model) model = characterModelFrom(asset->modelInfoID, ent);
    ent->model = model;
    xEntInitShadow(*ent, globals.playerShadow);

    // 2. The light kit named after the links.
    ent->lightKit = lightKitAfterLinks(static_cast<const uint8_t*>(assetData), assetSize);

    // 3, 4. The characters' models and the title character's parts.
    globals.characterModel[ePlayer_Wexley] = ent->model;
    // Walks the title character's model chain, so that model has to be set first.
    resolveParts();

    // 5. The lasso record and its rope; emitters (the tags follow once every
    // model is made).
    sLassoInfo = &globals.lassoInfo;
    sLasso = &sLassoInfo->rope;
    sEmitSpinBubbles = zParEmitterFind("PAREMIT_GRAB_BUBBLES");
    sEmitCloud = zParEmitterFind("PAREMIT_CLOUD");
    sEmitStank = zParEmitterFind("PAREMIT_STANK");
    sEmitBFX = zParEmitterFind("PAREMIT_BFX");

    // 6. The bash dives at the speed that reaches its height in its time.
    if (globals.BBashTime > 0.0f) {
        // Rising at speed v for the whole time, less what gravity takes during the last t seconds,
        // gives v * BBashTime - 0.5 * Gravity * t * t, solved here for v. A height of 3, gravity
        // 10, time 0.5 and BBashCVTime 0.1 give t = 0.4 and a speed of 3.8 / 0.5 = 7.6.
        const float t = globals.BBashTime - globals.BBashCVTime;
        bbash_speed = (globals.BBashHeight + 0.5f * globals.Gravity * t * t) / globals.BBashTime;
    } else {
        bbash_speed = 0.0f;
    }

    // 7. The other two characters, when the scene holds them.
    globals.characterModel[ePlayer_Orlup] = characterModelFrom(kOrlupModelInfo, ent);
    globals.characterModel[ePlayer_Kessra] = characterModelFrom(kKessraModelInfo, ent);
    zEntPlayer_SetupTags();
    // Needs the sLasso pointer from step 5 and is skipped without this character's model.
    if (xModelInstance* k = globals.characterModel[ePlayer_Kessra]) zLasso_Init(sLasso, k, -0.599f, 0.645f, 0.051f);
    PlayerHackFixBbashMiss(globals.characterModel[ePlayer_Wexley]);

    // 8. The dome variant.
    domeVariant();

    // 9. Settings, hooks, links.
    cruise_bubble::init();
    // Reads the animation tables of all three models, so it has to come after they are made.
    load_player_ini();
    xEntEnable(ent);
    xEntShow(ent);
    globals.playerVisible = 1;
    globals.arriveMode = 0;
    ent->pflags &= uint8_t(~XENT_PHYS_GRAVITY);
    // Turns the 0x2F set above into 0x2E, the same value that zEntPlayerReset writes.
    if (ent->collis) ent->collis->checkMask &= uint8_t(~0x1);
    ent->update = zEntPlayer_Update;
    ent->move = zEntPlayer_Move;
    ent->render = zEntPlayer_Render;
    ent->base.eventHandler = zEntPlayerEventCB;
    // Links only as many as the asset holds whole.
    const bool linksFit =
        !assetSize || assetSize >= sizeof(xEntAsset) + uint64_t(asset->base.linkCount) * sizeof(xLinkAsset);
    if (!linksFit) {
        OSReport("zEntPlayer_Init: the player asset names %u links but holds fewer; no links\n",
                 unsigned(asset->base.linkCount));
        // The count goes to 0 together with the null pointer, so that no loop over the links runs
        // on a null array.
        ent->base.linkCount = 0;
    }
    // The links lie directly behind the entity asset.
    ent->base.links = asset->base.linkCount && linksFit ? reinterpret_cast<const xLinkAsset*>(asset + 1) : nullptr;

    // 10. Frame effects: gusts, and the rotation match to the floor.
    ent->ffx = nullptr;
    ent->numFFX = 0;
    // The effect is added only when the scene has gusts, so later gusts would not reach the player
    // through it.
    if (zGustCount()) xFFXAddEffect(ent, zGustUpdateEnt, nullptr);
    sRotMatch = xFFXRotMatchAlloc();
    if (sRotMatch) {
        sRotMatch->wasMatching = 0;
        sRotMatch->timer = 0.0f;
        sRotMatch->matchTime = globals.RotMatchMatchTime;
        sRotMatch->relaxTime = globals.RotMatchRelaxTime;
        sRotMatch->maxAngle = globals.RotMatchMaxAngle;
        xFFXAddEffect(ent, PlayerRotMatchUpdateEnt, sRotMatch);
    }

    // 11. The take-over modes, the rolling-ball vehicle and the hitches.
    bungee_state::init();
    oob_state::init();
    boulderVehicle = reinterpret_cast<xEnt*>(zSceneFindObject(xStrHash("BOULDER_VEHICLE")));
    // The object was found by name alone, so its type is checked before it is used as a boulder or
    // given an event handler.
    if (boulderVehicle && (!(boulderVehicle->base.flags & XBASE_ENTITY) || boulderVehicle->base.baseType != kBaseBoulder))
        boulderVehicle = nullptr;
    if (boulderVehicle) boulderVehicle->base.eventHandler = BoulderVEventCB;
    collectHitches();

    // 12.
    lastgCurrentPlayer = ePlayer_None;
    // Clears the control mask before the reset, which itself can switch control off again for the
    // menu scene.
    zEntPlayerPreReset();
    zEntPlayerReset(ent);
    zEntPlayer_SNDInit();
    sPlayerDiedLastTime = 0;
    zEntPlayer_RestoreSounds();
}

// Takes one off the counter and stops at 0, so sounds held off more than once stay off after a
// single call.
void zEntPlayer_RestoreSounds()
{
    if (sPlayerIgnoreSound > 0) --sPlayerIgnoreSound;
}

// Clears every reason for control being off, then puts the one for the out-of-bounds mode back if
// that mode still holds the player.
void zEntPlayerPreReset()
{
    globals.controlOffMask = 0;
    if (!oob_state::IsPlayerInControl()) {
        zEntPlayerControlOff(CONTROL_OWNER_OOB);
        globals.controlTimer = 1e38f;
    }
}

// Returns the player to its start without building models again. Apart from the reticle it works
// on what zEntPlayer_Init left in globals, and it tolerates missing characters, frame and
// collision record.
void zEntPlayerReset(xEnt* ent)
{
    if (!ent) return;
    // 1. Prediction; the bowled ball and the vehicle go.
    globals.predictTurnRate = 0.0f;
    globals.predictSpeed = 0.0f;
    globals.predictArcOffset = {0.0f, 0.0f, 0.0f};
    globals.predictHeading = {0.0f, 0.0f, 1.0f};
    if (globals.bowlBall) {
        xEntBoulder_Kill(globals.bowlBall);
        // Cleared after the kill so that a second reset doesn't kill the same ball again.
        globals.bowlBall = nullptr;
    }
    if (boulderVehicle) {
        boulderVehicle->chkby = 0;
        boulderVehicle->penby = 0;
        xEntBoulder_Kill(boulderVehicle);
        putInFirstState(boulderVehicle->model);
    }

    // 2.
    ent->update = zEntPlayer_Update;
    ent->move = zEntPlayer_Move;
    ent->render = zEntPlayer_Render;

    // 3. Health and inventory, by the game's state.
    const int mode = zGameModeGet();
    const int state = zGameStateGet();
    // Changing scenes or playing on keeps health and inventory, so this branch is empty on
    // purpose. A lost chance refills health only, and any other state starts the inventory over.
    if (mode == eGameMode_Game && (state == eGameState_SceneSwitch || state == eGameState_Play || state == eGameState_Unused)) {
    } else if (mode == eGameMode_Game && state == eGameState_LoseChance) {
        HealthReset();
    } else {
        InvReset();
    }

    // 4. The move starts over.
    globals.carryControlTaken = 0;
    globals.moveMode = 0;
    globals.speedMultiplier = 1.0f;
    globals.slideSpeed = 0.0f;
    globals.slideFlag = 0;
    globals.pushStrength = 0.0f;
    // Both are set, since the floor code takes a previous state of 0 or 1 as having been on the
    // ground.
    globals.jumpState = globals.prevJumpState = 0;
    globals.airTime = 0.0f;
    globals.jumpHoldTimer = globals.jumpGravityTimer = 0.0f;
    globals.idleTime = globals.idleTimeNotSticky = 0.0f;
    globals.idleTime2 = -3.0f;
    globals.leanTimer = globals.steerTimer = 0.0f;
    globals.hurtTimer = 0.0f;
    globals.powerUpTimer = -1.0f;
    globals.controlTimer = 0.0f;
    globals.groundTimer = 0.0f;
    globals.animTimer[0] = globals.animTimer[1] = 0.0f;
    globals.villainDefeatedTimer = globals.villainNearTimer = 0.0f;
    globals.arriveMode = 0;
    globals.carried = nullptr;
    globals.throwTarget = nullptr;
    globals.launchedAt = nullptr;
    globals.grabLerpStart = globals.grabLerpEnd = globals.grabLerpLast = 0.0f;
    zEntPlayer_LassoClearTargets();
    globals.canJump = globals.canDoubleJump = globals.canBounce = 1;
    globals.spinActive = globals.copterActive = globals.bowlRolling = 0;
    globals.bounceRequest = globals.bounced = globals.hasJumped = globals.doubleJumped = globals.landedHigh = 0;
    globals.wallJumpPhase = 0;
    globals.slideTrackLanded = 0.0f;
    globals.orlupMeleeFlag = 0;
    globals.jumpFromSpecial = globals.landingPending = globals.springBounce = 0;
    globals.bouncedFrom = nullptr;
    globals.doubleJumpCount = globals.lastDoubleJumpCount = 0;
    globals.controlOnPending = 0;
    globals.lastDamageSource = nullptr;
    player_hit = 0;

    // 5. Collision hooks, the entity's own reset, upright at the asset's yaw.
    if (ent->collis) {
        // Installed here as well as the movement hooks above, so a reset restores them if
        // something replaced them during play.
        ent->collis->depenQuery = PlayerDepenQuery;
        ent->collis->checkMask = 0x2E;
    }
    ent->bupdate = PlayerBoundUpdate;
    globals.floorNormal = {0.0f, 1.0f, 0.0f};
    xEntReset(ent);
    if (ent->frame) {
        ent->frame->rot.axis = {0.0f, 1.0f, 0.0f};
        ent->frame->rot.angle = ent->asset ? ent->asset->ang.x : 0.0f;
        // The old rotation is made equal to the new one, so the first update sees no turn.
        xRotCopy(&ent->frame->oldrot, &ent->frame->rot);
    }

    // 6. The drive, the camera, the steering reference, gravity.
    xEntDriveInit(&globals.drive, ent);
    globals.drive.flags |= XENTDRIVE_FOLLOW_HEADING;
    globals.driveMounted = 0;
    if (xMat4x3* m = zEntPlayer_ModelMat()) {
        xCameraSetTargetMatrix(&globals.camera, m);
        globals.lastCameraMat = *m;
    }
    // Without a model matrix the last one stored is used, which is why it is kept in globals.
    xCameraSetTargetOMatrix(&globals.camera, &globals.lastCameraMat);
    zCameraReset(&globals.camera);
    zEntPlayer_ResetControlStatics();
    globals.currentGravity = globals.Gravity;

    // 7. Lean blends only on the states built for them; optional parts hidden.
    if (ent->model && ent->model->anim && ent->model->anim->table) {
        for (xAnimState* s = ent->model->anim->table->stateList; s; s = s->next) {
            // A state keeps flag 0x40 only if its animation is a grid of 3 by 1; a single
            // animation of 1 by 1 loses it.
            if (!(s->userFlags & 0x40)) continue;
            const bool grid31 = s->data && s->data->numAnims[0] == 3 && s->data->numAnims[1] == 1;
            if (!grid31) s->userFlags &= ~0x40u;
        }
    }
    if (xModelInstance* title = globals.characterModel[ePlayer_Wexley]) {
        uint32_t i = 0;
        // The first two models of the chain keep their flags, and those from the third on are
        // hidden.
        for (xModelInstance* m = title; m; m = m->next, ++i)
            if (i >= 2) m->flags &= uint16_t(~kPartHiddenMask);
    }

    // 8. Up vectors, knock-back, surfaces and slides, the frame's statics.
    globals.upVector = globals.targetUpVector = {0.0f, 1.0f, 0.0f};
    globals.upRate = 0.0f;
    globals.knockBackTimer = globals.knockAirTimer = 0.0f;
    zEntPlayer_ResetFloorStatics();
    zEntPlayer_ResetFrameStatics();
    zEntPlayer_ResetDriveStatics();
    zEntPlayer_ResetRenderStatics();

    // 9. Every character's model in its first state.
    for (xModelInstance* m : globals.characterModel) putInFirstState(m);
    // The entity's own model is handled too, as it need not be one of the characters' models.
    putInFirstState(ent->model);

    // 10. The menu scene's own player.
    if (zEntPlayer_SceneIs("MNU3")) {
        globals.activePadChosen = 1;
        globals.activePad = xPadEnable(0);
        zEntPlayerControlOff(CONTROL_OWNER_EVENT);
        globals.carryControlTaken = 0;
    }

    // 11. The scene fades in.
    static const iColor_tag black = {0, 0, 0, 255};
    static const iColor_tag clear = {0, 0, 0, 0};
    xScrFxFade(&black, &clear, 1.0f, nullptr, 0);

    // 12. Each present character's ledge record from its grab animation; hit
    // transitions of the second and third characters.
    for (int32_t c = ePlayer_Wexley; c <= ePlayer_Kessra; ++c)
        if (globals.characterModel[c]) PlayerLedgeInit(&globals.characterSettings[c].ledge, globals.characterModel[c]);
    // These arrays have no row for the title character, so the index is one less than the
    // character's.
    for (int32_t c = ePlayer_Orlup; c <= ePlayer_Kessra; ++c) {
        sHitAnimCount[c - 1] = 0;
        sHitAnimNext[c - 1] = 0;
        // Called for an absent character as well, since a null model simply leaves the count at 0.
        PlayerHitAnimInit(globals.characterModel[c], sHitAnims[c - 1], sHitAnimCount[c - 1]);
    }

    // 13. The slide tracks.
    zEntPlayer_GatherSlideTracks();

    // 14. The modes, the reticle, the lane.
    cruise_bubble::reset();
    bungee_state::reset();
    in_goo = 0;
    uint32_t size = 0;
    // Cleared first, so that a scene without the asset doesn't keep a pointer to the last scene's
    // model.
    sReticleModel = nullptr;
    if (RpAtomic* a = static_cast<RpAtomic*>(xSTFindAsset(xStrHash("target_reticle_hand"), &size)))
        sReticleModel = xModelInstanceAlloc(a, ent, 0, 0, nullptr);
    sLaneTexture = xSTFindAsset(xStrHash("bowling_lane"), &size);
    gReticleTarget = nullptr;

    // 15.
    zEntPlayer_setBoulderMode(zEntPlayer_SceneIs("PG12") ? 1 : 0);
    zEntPlayerSpeakStop();
}

void zEntPlayerExit(xEnt* ent)
{
    bungee_state::destroy();
    // Has to run while the scene's animation files still exist, as the records point into them.
    writeBackSwaps();
    // The scene's memory takes the models with it: the next scene's set-up
    // must not find them.
    if (ent) ent->model = nullptr;
    for (xModelInstance*& m : globals.characterModel) m = nullptr;
    for (xModelInstance*& p : globals.partModel) p = nullptr;
}

void zEntPlayer_Load(xEnt*, xSerial*) {}

// Fills the settings of each character that has a model. Without a parameter block the talk filter
// excludes nothing.
void load_player_ini()
{
    static const uint32_t ids[3] = {0, kOrlupModelInfo, kKessraModelInfo};
    for (int32_t c = 0; c < 3; ++c) {
        xModelInstance* m = globals.characterModel[c];
        if (!m) continue;
        // The title character's model id comes from the player's asset; the other two are fixed.
        const uint32_t id = c == 0 ? (globals.player.asset ? globals.player.asset->modelInfoID : 0) : ids[c];
        uint32_t size = 0;
        const xModelAssetParam* params = id ? zEntGetModelParams(id, &size) : nullptr;
        load_player_ini(globals.characterSettings[c], *m, params, params ? size : 0);
    }
}

void load_player_ini(zPlayerSettings& settings, xModelInstance& model, const void* params, uint32_t count)
{
    xAnimTable* table = model.anim ? model.anim->table : nullptr;
    // Counted before the filter runs, because the filter needs the number of talk animations.
    settings.talkAnimCount = uint8_t(count_talk_anims(table));
    settings.talkAllowedCount = uint8_t(load_talk_filter(settings.talkAllowed, params, count, settings.talkAnimCount));
}

uint32_t count_talk_anims(xAnimTable* table)
{
    // Talk01, Talk02 ... as long as the table has the next one, at most four;
    // the table keeps its states in its own order, so each is searched for.
    if (!table) return 0;
    uint32_t n = 0;
    while (n < 4) {
        char want[16];
        // n starts at 0, so the first name looked for is Talk01.
        std::snprintf(want, sizeof want, "Talk%02u", n + 1);
        bool found = false;
        for (xAnimState* s = table->stateList; s && !found; s = s->next) {
            if (s->name && xStricmp(s->name, want) == 0) found = true;
            // Also ends the search if the list closes into a ring.
            if (s->next == table->stateList) break;
        }
        // A gap ends the count: Talk01, Talk02 and Talk04 give 2.
        if (!found) break;
        ++n;
    }
    return n;
}

// Writes the indices of the talk animations that may be picked at random and returns how many
// there are. The asset counts from 1 and the output from 0: with four animations and a list of 2
// and 3, out holds 0 and 3 and the result is 2.
uint32_t load_talk_filter(uint8_t* out, const void* params, uint32_t count, uint32_t n)
{
    if (!out) return 0;
    float list[kParamFloatList];
    const uint32_t want = n < kParamFloatList ? n : kParamFloatList;
    int32_t got = params && want ? zParamGetFloatList(static_cast<const xModelAssetParam*>(params), count,
                                                       "NonRandomTalkAnims", int32_t(want), nullptr, list)
                                 : 0;
    // A failed or empty read counts as no entries, and entries past the array's size are never
    // looked at.
    const uint32_t listed = got > 0 ? std::min(uint32_t(got), want) : 0;
    uint32_t k = 0;
    for (uint32_t i = 1; i <= n && k < 6; ++i) {
        bool excluded = false;
        // Numbers that name no talk animation exclude nothing.
        for (uint32_t j = 0; j < listed; ++j)
            if (list[j] >= 1.0f && list[j] < float(n + 1) && uint32_t(list[j]) == i) excluded = true;
        if (!excluded) out[k++] = uint8_t(i - 1);
    }
    // At least one entry is left, even if all are excluded or there are no talk animations, so a
    // random pick never faces an empty list.
    if (k == 0) {
        out[0] = 0;
        k = 1;
    }
    return k;
}

// Starts the inventory over from the initial values in globals and refills health. maxHealth is
// set before HealthReset is called.
void InvReset()
{
    globals.maxHealth = 3;
    HealthReset();
    // Holds the count between 0 and 99999: 120000 becomes 99999, and -5 becomes 0.
    globals.shinyCount = globals.InitialShinyCount > 99999 ? 99999 : globals.InitialShinyCount;
    if (globals.shinyCount < 0) globals.shinyCount = 0;
    globals.spatulaCount = globals.InitialSpatulaCount;
    globals.sockCount = 0;
    for (int32_t l = 0; l < kPlayerLevels; ++l) {
        globals.levelSocks[l] = 0;
        globals.levelPickups[l] = 0;
        // Stays 0 for a level whose prefix is missing from the table.
        globals.levelSockTotals[l] = 0;
        const char* prefix = zSceneGetLevelPrefix(l);
        for (const SockRow& r : kSockTotals) {
            if (!r.code[0]) break;
            // Only the first two letters are compared, so a longer prefix still matches.
            if (prefix && r.code[0] == prefix[0] && r.code[1] == prefix[1]) globals.levelSockTotals[l] = int32_t(r.total);
        }
    }
    globals.BubbleBowl = globals.initialBubbleBowl;
    globals.CruiseBubble = globals.initialCruiseBubble;
}

// Fills one transition for each state whose name begins with Hit0, in the table's order, up to
// kHitAnimMax. count is the number filled.
void PlayerHitAnimInit(xModelInstance* model, xAnimTransition* transitions, uint32_t& count)
{
    // Set before any early return, so that a missing model or table leaves an empty list and not
    // an old count.
    count = 0;
    if (!model || !model->anim || !model->anim->table || !transitions) return;
    for (xAnimState* s = model->anim->table->stateList; s && count < kHitAnimMax; s = s->next) {
        if (!s->name || std::strncmp(s->name, "Hit0", 4) != 0) continue;
        xAnimTransition& t = transitions[count++];
        // Clears what an earlier reset left in the entry before the two fields are set.
        t = {};
        t.dest = s;
        t.blendRecip = 5.0f;
    }
}

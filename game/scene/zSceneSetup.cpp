// The scene's set-up pass: the second walk over the finished object set, in
// which objects resolve one another and the scene-wide managers are built.
#include "engine/asset/xstransvc.h"
#include "engine/collision/xQuickCull.h"
#include "engine/cull/xUpdateCull.h"
#include "engine/entity/xEnt.h"
#include "engine/env/xEnv.h"
#include "engine/fx/xClimate.h"
#include "engine/fx/xFX.h"
#include "engine/cutscene/xCutscene.h"
#include "engine/light/xLightKit.h"
#include "engine/model/xModel.h"
#include "engine/model/xModelBucket.h"
#include "engine/objects/xGroup.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/package/xpkrformat.h"
#include "engine/particles/xPar.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/serial/xserializer.h"
#include "game/bosses/zNPCBoss.h"
#include "game/camera/zCameraFly.h"
#include "game/enemies/zNPCTiki.h"
#include "game/grid/zGrid.h"
#include "game/lod/zLOD.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCMgr.h"
#include "game/scene/zScene.h"
#include "game/scene/zSceneFrame.h"
#include "game/shell/zGlobals.h"
#include "game/ui/zUI.h"
#include "game/worldobj/xEntBoulder.h"
#include "game/worldobj/zBusStop.h"
#include "game/worldobj/zDiscoFloor.h"
#include "game/worldobj/zDispatcher.h"
#include "game/worldobj/zEGenerator.h"
#include "game/worldobj/zEntButton.h"
#include "game/worldobj/zEntDestructObj.h"
#include "game/worldobj/zEntHangable.h"
#include "game/worldobj/zEntPickup.h"
#include "game/worldobj/zEntSimpleObj.h"
#include "game/worldobj/zEntTeleportBox.h"
#include "game/worldobj/zEnv.h"
#include "game/worldobj/zGust.h"
#include "game/worldobj/zMovePoint.h"
#include "game/worldobj/zPendulum.h"
#include "game/worldobj/zPlatform.h"
#include "game/worldobj/zSurface.h"
#include "game/worldobj/zTaxi.h"
#include "game/worldobj/zThrown.h"
#include "game/worldobj/zVolume.h"
#include "platform/math/iColor.h"
#include "platform/model/iModel.h"
#include "sdk/os/os.h"
#include "sdk/rw/rp_clump.h"

#include <cstring>

namespace {

constexpr float kGravity = -50.0f;
constexpr float kDrag = 0.08f;
constexpr uint16_t kPhysicsFlags = 5;  // gravity and friction on
// Bounds sortDrivers, which would otherwise swap forever when drivers form a cycle.
constexpr uint32_t kDriverSortPasses = 256;
constexpr uint16_t kEventScenePrepare = 87;
constexpr uint16_t kEventGroupUpdateTogether = 376;
constexpr float kUpdateDistance = 70.0f;
constexpr float kUpdateMargin = 10.0f;
constexpr uint32_t kLightKitType = xPkrCode("LKIT");
constexpr uint32_t kPreparedKitRecords = 16;  // a prepared kit's record offset
// The two bits are compared as one field: only the value 0x40 refuses a light kit, while 0, 0x80
// and 0xC0 accept one.
constexpr uint32_t kUnlitMask = 0xC0;
constexpr uint32_t kUnlit = 0x40;

// Marks that setupUpdateCulling keeps in each entity's isCulled field while it works. They are
// cleared before it returns, so nothing outside that function should meet them.
enum ChainTag : uint8_t { kUntagged = 0, kRoot = 1, kDriven = 2 };

// The values are compared with baseType and also index the scene's typeCount, so they must match
// the types the objects carry.
enum BaseType : uint8_t {
    kTrig = 1, kPickup = 4, kEnv = 5, kPlatform = 6, kSimple = 11, kGroup = 17, kPendulum = 18,
    kHanger = 23, kButton = 24, kSurface = 26, kDestruct = 27, kGust = 28, kVolume = 29, kDispatcher = 30,
    kEmitter = 38, kParSys = 39, kEGenerator = 41, kNPC = 43, kBoulder = 47, kTeleport = 49, kBusStop = 50,
    kDisco = 56, kTaxi = 57, kFlythrough = 62, kTrack = 63,
};

// Tests the entity flag before the cast and passes null through, so group members and list slots
// can be handed in unchecked.
xEnt* asEnt(xBase* b) { return b && (b->flags & XBASE_ENTITY) ? reinterpret_cast<xEnt*>(b) : nullptr; }

template <typename F>
void forEachObject(zScene* s, F&& f) {
    for (uint32_t i = 0; i < s->objectCount; ++i)
        if (s->objects[i]) f(s->objects[i]);
}

template <typename F>
void forEachEnt(zScene* s, F&& f) {
    forEachObject(s, [&](xBase* b) {
        if (xEnt* e = asEnt(b)) f(e);
    });
}

// Runs once per object from zSceneSetup, and types without a case are left alone. The order of
// Setup and Reset depends on the type: platforms, pendulums and buttons reset first, while
// generators and pickups are set up first.
void setupObject(zScene* s, xBase* b) {
    switch (b->baseType) {
    case kEnv: {
        _zEnv* env = reinterpret_cast<_zEnv*>(b);
        // Set before zEnvSetup runs. If a scene holds several environments, the last one in object
        // order stays current.
        gCurEnv = env;
        zEnvSetup(env);
        xClimateInitAsset(&gClimate, env->easset);
        break;
    }
    case kNPC:
        if (zNPCCommon* npc = zNPCCommon_FromEnt(asEnt(b))) npc->Setup();
        break;
    case kMovePointBaseType:
        if (xBaseIsValid(b)) zMovePointSetup(reinterpret_cast<zMovePoint*>(b), s);
        break;
    case kPlatform:
        zPlatform_Reset(reinterpret_cast<zPlatform*>(b), s);
        zPlatform_Setup(reinterpret_cast<zPlatform*>(b), s);
        break;
    case kPendulum:
        zPendulum_Reset(reinterpret_cast<_zPendulum*>(b), s);
        zPendulum_Setup(reinterpret_cast<_zPendulum*>(b), s);
        break;
    case kButton:
        zEntButton_Reset(reinterpret_cast<_zEntButton*>(b), s);
        zEntButton_Setup(reinterpret_cast<_zEntButton*>(b), s);
        break;
    case kSimple:
    case kTrack:
        zEntSimpleObj_Setup(reinterpret_cast<zEntSimpleObj*>(b));
        break;
    case kDispatcher:
        zDispatcher_InitDep(reinterpret_cast<st_ZDISPATCH_DATA*>(b), s);
        break;
    case kEGenerator:
        zEGenerator_Setup(reinterpret_cast<zEGenerator*>(b), s);
        zEGenerator_Reset(reinterpret_cast<zEGenerator*>(b), s);
        break;
    case kPickup:
        zEntPickup_Setup(reinterpret_cast<zEntPickup*>(b));
        zEntPickup_Reset(reinterpret_cast<zEntPickup*>(b));
        break;
    case kParSys:
        xParSysSetup(reinterpret_cast<xParSys*>(b));
        break;
    case kSurface:
        zSurfaceSetup(reinterpret_cast<xSurface*>(b));
        break;
    case kEmitter:
        xParEmitterSetup(reinterpret_cast<xParEmitter*>(b));
        break;
    case kGroup:
        xGroupSetup(reinterpret_cast<xGroup*>(b));
        break;
    case kTeleport:
        zEntTeleportBox_Setup(reinterpret_cast<_zEntTeleportBox*>(b));
        break;
    case kBusStop:
        zBusStop_Setup(reinterpret_cast<zBusStop*>(b));
        break;
    case kDisco:
        reinterpret_cast<z_disco_floor*>(b)->setup();
        break;
    case kTaxi:
        zTaxi_Setup(reinterpret_cast<zTaxi*>(b));
        break;
    case kFlythrough:
        zCameraFly_Setup(reinterpret_cast<zCameraFly*>(b));
        break;
    case kDestruct:
        zEntDestructObj_Setup(reinterpret_cast<zEntDestructObj*>(b));
        break;
    case kBoulder:
        xEntBoulder_Setup(reinterpret_cast<xEntBoulder*>(b));
        break;
    default:
        break;
    }
}

// The atomic of a bucket pair's first bucket.
RpAtomic* pairAtomic(xModelBucket** pair) { return pair && pair[0] ? pair[0]->Data : nullptr; }

// An NPC whose lowest-detail model is a single atomic casts that as its shadow.
void setupNPCShadowModels(zScene* s) {
    forEachObject(s, [](xBase* b) {
        if (b->baseType != kNPC) return;
        xEnt* npc = asEnt(b);
        zLODTable* lod = npc ? zLOD_Get(npc) : nullptr;
        if (!lod) return;
        RpAtomic* atomic = nullptr;
        // Tries slot 2, then 1, then 0, and stops at the first that holds an atomic, so an NPC
        // with fewer detail levels still finds its lowest one.
        for (int k = 2; k >= 0 && !atomic; --k) atomic = pairAtomic(lod->lodBucket[k]);
        RpClump* clump = atomic ? RpAtomicGetClump(atomic) : nullptr;
        if (clump && RpClumpGetNumAtomics(clump) == 1 && npc->entShadow) npc->entShadow->shadowModel = atomic;
    });
}

// A driver goes before every entity it carries.
void sortDrivers(zScene* s) {
    // A swap can leave a new entity at i whose own driver is further on, so passes repeat until
    // one makes no swap. Take A carried by B and B by C, listed A B C: the first pass gives B A C,
    // the second C A B and then C B A, and the third finds nothing to move.
    for (uint32_t pass = 0; pass < kDriverSortPasses; ++pass) {
        bool swapped = false;
        for (uint32_t i = 0; i < s->updateCount; ++i) {
            xEnt* ent = asEnt(s->updateList[i]);
            if (!ent || !ent->driver) continue;
            // Only later slots are searched: a driver already ahead of i is where it belongs, and
            // one missing from the update list changes nothing.
            for (uint32_t j = i + 1; j < s->updateCount; ++j) {
                if (s->updateList[j] != &ent->driver->base) continue;
                std::swap(s->updateList[i], s->updateList[j]);
                swapped = true;
                break;
            }
        }
        if (!swapped) break;
    }
}

bool takesLightKit(const xEnt* ent) { return ent->model && (ent->model->pipeFlags & kUnlitMask) != kUnlit; }

// The environment's kit goes to every entity that takes one, then the kits bound to groups
// overwrite it for their members. An entity in several such groups keeps the kit that comes last
// in asset order.
void handOutLightKits(zScene* s) {
    const xEnvAsset* env = s->envObject ? s->envObject->easset : nullptr;
    if (env && env->objectLightKit) {
        if (xLightKit* kit = static_cast<xLightKit*>(xSTFindAsset(env->objectLightKit, nullptr)))
            forEachEnt(s, [kit](xEnt* e) {
                if (takesLightKit(e)) e->lightKit = kit;
            });
    }
    for (int32_t i = 0, n = xSTAssetCountByType(kLightKitType); i < n; ++i) {
        xLightKit* kit = static_cast<xLightKit*>(xSTFindAssetByType(kLightKitType, i, nullptr));
        // Only a prepared kit's header is in host order.
        if (!kit || kit->lightList != kPreparedKitRecords || !kit->groupID) continue;
        xBase* g = zSceneFindObject(kit->groupID);
        if (!g || g->baseType != kGroup) continue;
        xGroup* group = reinterpret_cast<xGroup*>(g);
        for (uint32_t k = 0, count = xGroupGetCount(group); k < count; ++k) {
            xEnt* e = asEnt(xGroupGetItemPtr(group, k));
            if (e && takesLightKit(e)) e->lightKit = kit;
        }
    }
}

// The top of an entity's chain of drivers; null for a chain that does not
// end (level data with a cycle of drivers).
xEnt* chainTop(xEnt* ent, uint32_t maxLinks) {
    // Callers pass the entity count as the limit. A chain without repeats has fewer links than
    // there are entities (3 entities, at most 2 links), so a chain still going after that many
    // steps must loop.
    for (uint32_t n = 0; ent->driver; ++n) {
        if (n >= maxLinks) return nullptr;
        ent = ent->driver;
    }
    return ent;
}

bool isTogetherLink(const xLinkAsset& l) {
    return l.sourceEvent == kEventScenePrepare && l.targetEvent == kEventGroupUpdateTogether;
}

// The update culling manager calls this pair to switch an entity; they touch the culled bit alone
// and leave the other flags as they were.
void ActivateCB(xEnt* ent) { ent->base.flags &= uint16_t(~XBASE_CULLED); }
void DeactivateCB(xEnt* ent) { ent->base.flags |= XBASE_CULLED; }

uint32_t sumTypes(const zScene* s, std::initializer_list<uint8_t> types) {
    uint32_t n = 0;
    for (uint8_t t : types) n += s->typeCount[t];
    return n;
}

// The slice of the all-entity list that follows the triggers and pickups,
// cut to the entities the list holds.
uint32_t sliceStart(const zScene* s) { return std::min<uint32_t>(sumTypes(s, {kTrig, kPickup}), s->entityCount); }
// The subtraction cannot wrap, because sliceStart is itself cut to entityCount. With 10 entities,
// 3 of them triggers or pickups, a wanted 9 becomes 7.
uint32_t sliceCount(const zScene* s, uint32_t wanted) {
    return std::min<uint32_t>(wanted, s->entityCount - sliceStart(s));
}

// Finds who rides on whom, gathers each root and its riders into a temporary group, and gives
// these groups and the authored ones to the culling manager along with the entity slice. The tags
// and the two counters must stay in step throughout, since the counters size the temporary buffer
// that the tags later fill.
void setupUpdateCulling(zScene* s) {
    const uint32_t maxLinks = s->entityCount;
    forEachEnt(s, [](xEnt* e) { e->isCulled = kUntagged; });

    // If A carries B and B carries C, then B and C are tagged driven and A becomes the root: roots
    // 1, driven 2. A root has no driver, so the two tags cannot fall on the same entity.
    uint32_t roots = 0, driven = 0;
    forEachEnt(s, [&](xEnt* e) {
        if (!e->driver) return;
        if (e->isCulled == kUntagged) {
            e->isCulled = kDriven;
            ++driven;
        }
        xEnt* top = chainTop(e, maxLinks);
        // The entity keeps its driven tag and its count, but no root will claim it, so it only
        // leaves a spare member slot.
        if (!top) {
            OSReport("zSceneSetup: entity 0x%08X's drivers form a cycle\n", e->base.id);
            return;
        }
        if (top->isCulled == kUntagged) {
            top->isCulled = kRoot;
            ++roots;
        }
    });

    // Authored together-groups keep their members out of the riding groups.
    uint32_t authored = 0;
    forEachObject(s, [&](xBase* b) {
        if (b->baseType != kGroup || !b->links) return;
        bool together = false;
        for (uint32_t l = 0; l < b->linkCount; ++l)
            if (isTogetherLink(b->links[l])) {
                together = true;
                // Counts links rather than groups, because the list below takes a group once for
                // each such link and is sized by this number.
                ++authored;
            }
        if (!together) return;
        xGroup* g = reinterpret_cast<xGroup*>(b);
        for (uint32_t k = 0, n = xGroupGetCount(g); k < n; ++k) {
            xEnt* e = asEnt(xGroupGetItemPtr(g, k));
            // An untagged member was never counted, or was already released through another group
            // or a repeated entry; taking it off again would make the counts too small.
            if (!e || e->isCulled == kUntagged) continue;
            (e->isCulled == kRoot ? roots : driven) -= 1;
            // Releasing a root leaves its remaining riders without a riding group, as groups are
            // built only around entities still tagged as roots.
            e->isCulled = kUntagged;
        }
    });

    // One riding group per root: the root, then whatever its chains carry.
    uint8_t* ridingBuffer = nullptr;
    xGroup* riding = nullptr;
    if (roots) {
        // Room for one group and one asset header per root and one pointer per tagged entity: 2
        // roots with 5 driven need 7 pointers. Changing this sum means changing the two offsets
        // below with it.
        const uint32_t bytes = uint32_t(roots * sizeof(xGroup) + roots * sizeof(xGroupAsset) +
                                        (roots + driven) * sizeof(xBase*));
        ridingBuffer = static_cast<uint8_t*>(xMemPushTemp(bytes));
        // Without the buffer, riding stays null and the authored groups still go to the manager.
        if (ridingBuffer) {
            // Only some fields of the groups and headers are set below; the rest rely on being
            // zero.
            std::memset(ridingBuffer, 0, bytes);
            riding = reinterpret_cast<xGroup*>(ridingBuffer);
            // Groups, member pointers, then the 4-byte aligned asset headers.
            xBase** members = reinterpret_cast<xBase**>(ridingBuffer + roots * sizeof(xGroup));
            xGroupAsset* assets =
                reinterpret_cast<xGroupAsset*>(ridingBuffer + roots * sizeof(xGroup) + (roots + driven) * sizeof(xBase*));
            uint32_t r = 0, used = 0;
            forEachEnt(s, [&](xEnt* root) {
                if (root->isCulled != kRoot || r >= roots) return;
                xGroup& g = riding[r];
                xGroupAsset& a = assets[r];
                ++r;
                a.base.baseType = kGroup;
                g.base.baseType = kGroup;
                g.asset = &a;
                // Each group's items are a run in the one shared pointer array, starting where the
                // previous group's ended, so a group must be filled completely before the next
                // begins.
                g.items = members + used;
                g.groupFlags = XGROUP_RESOLVED;
                members[used++] = &root->base;
                // Any depth of riding counts, since a rider is matched by the top of its chain and
                // not by its direct driver.
                forEachEnt(s, [&](xEnt* e) {
                    if (e->isCulled == kDriven && used < roots + driven && chainTop(e, maxLinks) == root)
                        members[used++] = &e->base;
                });
                // The distance from the group's first slot to the next free one: a run starting at
                // slot 3 with 7 slots used holds 4 members.
                a.itemCount = uint16_t(members + used - g.items);
            });
            roots = r;
        }
    }

    // The authored groups, once per link, then the riding groups of more than one.
    xGroup** list = static_cast<xGroup**>(xMemPushTemp(uint32_t((authored + roots + 1) * sizeof(xGroup*))));
    uint32_t listed = 0;
    if (list) {
        forEachObject(s, [&](xBase* b) {
            if (b->baseType != kGroup || !b->links) return;
            for (uint32_t l = 0; l < b->linkCount; ++l)
                if (isTogetherLink(b->links[l]) && listed < authored) list[listed++] = reinterpret_cast<xGroup*>(b);
        });
        // A root is alone when authored groups have claimed all its riders; it then needs no group
        // and is culled by itself.
        for (uint32_t r = 0; riding && r < roots; ++r)
            if (riding[r].asset->itemCount > 1) list[listed++] = &riding[r];
    }

    const uint32_t first = sliceStart(s);
    // These types must directly follow the triggers and pickups in the entity list, for the slice
    // is cut by their counts and not by looking at each entity. A type added here or there must be
    // added in both.
    const uint32_t count = sliceCount(s, sumTypes(s, {kSimple, kTrack, kPlatform, kPendulum, kHanger, kDestruct,
                                                      kBoulder, kNPC, kButton}));
    xEnt** slice = s->entities ? s->entities + first : nullptr;
    // With no entity list there is no manager, and the global becomes null; zSceneReset tests for
    // that before using it.
    xUpdateCullMgr* mgr = slice ? xUpdateCull_Init(slice, count, list, listed) : nullptr;
    globals.updateCullMgr = mgr;
    if (mgr) {
        mgr->activateCB = ActivateCB;
        mgr->deactivateCB = DeactivateCB;
        for (uint32_t i = 0; i < count; ++i) {
            xEnt* e = slice[i];
            const zLODTable* lod = zLOD_Get(e);
            // Distances are compared squared, so an entity without a detail table, or whose table
            // sets no draw distance, gets 70 * 70 = 4900.
            float d2 = kUpdateDistance * kUpdateDistance;
            if (lod && lod->noRenderDist != 0.0f) {
                // noRenderDist is already squared, so the margin can be added only after the root:
                // 2500 becomes 50 + 10 = 60, stored as 3600. The entity thus goes on updating a
                // little beyond the distance at which it stops being drawn.
                const float d = xsqrt(lod->noRenderDist) + kUpdateMargin;
                d2 = d * d;
            }
            xUpdateCull_SetCB(mgr, e, xUpdateCull_DistanceSquaredCB, xUpdateCull_FloatData(d2));
        }
    }

    // Released in the reverse order of the two pushes, and only after the manager has been built
    // from the groups inside.
    xMemPopTemp(list);
    xMemPopTemp(ridingBuffer);
    // Hands isCulled back with no tag left in it; a leftover root or driven mark would read as a
    // culled entity.
    forEachEnt(s, [](xEnt* e) { e->isCulled = kUntagged; });
}

}  // namespace

// The order carries dependencies: scene-wide set-up comes first, then each object's own, then the
// steps that need all objects ready, and last the culling and the fade. Without a current scene it
// does nothing.
void zSceneSetup() {
    zScene* s = zSceneGetCurrent();
    if (!s) return;

    globals.activeCutsceneMgr = nullptr;
    xSceneSetup(s);
    gUIMgr.Setup(s);
    s->gravity = kGravity;
    s->drag = kDrag;
    s->physicsFlags = kPhysicsFlags;

    zNPCMgr_scenePostInit();
    if (s->typeCount[kGust]) zGustSetup();
    if (s->typeCount[kVolume]) zVolumeSetup();
    uint32_t ctocSize = 0;
    void* ctoc = xSTFindAssetByType(xPkrCode("CTOC"), 0, &ctocSize);
    xCutscene_Init(ctoc, ctocSize);
    // Has to come before the shadow models and the update culling, as both look up the entities'
    // detail tables.
    zLOD_Setup();
    // Cleared first so that a scene without an environment object does not keep the previous
    // scene's.
    gCurEnv = nullptr;

    forEachObject(s, [s](xBase* b) { setupObject(s, b); });

    zEntPickup_Setup();
    zEntTeleportBox_InitAll();
    zEntHangable_SetupFX();
    zThrown_Setup(s);
    // The curves through move points, once every point knows its successors.
    forEachObject(s, [](xBase* b) {
        // The same validity test as in setupObject, so a move point that was skipped there gets no
        // spline here either.
        if (b->baseType == kMovePointBaseType && xBaseIsValid(b)) xMovePointSplineSetup(reinterpret_cast<xMovePoint*>(b));
    });
    xFXSceneSetup();

    // zSceneReset runs this same pair, in this order, after it has loaded the save.
    zSceneEnableVisited(s);
    xSerialTraverse(zSceneSetup_serialTraverseCB);

    xQuickCullInit(xEntGetAllEntsBox());
    zGridInit(s);
    zNPCBKessra_AddBoundEntsToGrid();
    zNPCBOrlup_AddBoundEntsToGrid();
    zNPCTiki_InitStacking(s);
    zNPCTiki_InitFX(s);
    zSceneEnableScreenAdj(0);

    setupNPCShadowModels(s);
    sortDrivers(s);
    handOutLightKits(s);

    // Simple objects must be the first entities after the triggers and pickups, since the manager
    // is given a start and a count and no types.
    if (s->entities) zEntSimpleObj_MgrInit(s->entities + sliceStart(s), sliceCount(s, s->typeCount[kSimple]));

    setupUpdateCulling(s);

    zNPCMgr_scenePostSetup();
    z_disco_floor::post_setup();
    zEntPickup_RewardPostSetup();
    const iColor_tag black = {0, 0, 0, 255};
    const iColor_tag clear = {0, 0, 0, 0};
    // From opaque black to fully transparent, so the picture comes up out of black once everything
    // above is in place.
    xScrFxFade(&black, &clear, 1.0f, nullptr, 0);
}

/*
 * Turns a loaded asset into a running particle system. xParSysAssetLayout swaps the asset to host
 * order and trims its command list, xParSysInit builds the command array and a registered group
 * from it, and xParSysSetup then resolves the parent and texture by ID. Each xParSysUpdate runs
 * the ancestors' and the system's own commands over the group, ages it and batches pooled sprites,
 * while xParSysRender goes through the group's draw function. Events and resets adjust the group's
 * state, and xParSysExit gives its particles back.
 */
#include "engine/particles/xParSys.h"

#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/camera/xCamera.h"
#include "engine/fx/xPTankPool.h"
#include "engine/game_services.h"
#include "engine/memory/xMemMgr.h"
#include "platform/particles/iParMgr.h"
#include "sdk/rw/rw.h"

xVec3 par_offset_right = {0, 0, 0};
xVec3 par_offset_up = {0, 0, 0};

namespace {

constexpr uint32_t kEventVisible = 3, kEventInvisible = 4, kEventReset = 10, kEventOn = 38, kEventOff = 39;

void setOffsets() {
    const xCamera* cam = zGlobalsMainCamera();
    if (!cam) return;
    // Half an axis times the particle's size shifts a quad by half its edge, which lets
    // spriteBatch put an edge on the particle's position instead of the center.
    par_offset_right = cam->mat.right * 0.5f;
    par_offset_up = cam->mat.up * 0.5f;
}

// Runs the ancestors' commands (outermost first) and then the system's own.
void runCommands(xParSys* owner, xParSys* sys, xParGroup* g, float dt, int depth) {
    if (!sys || depth > 16) return;  // a loop of parents runs no further
    // An inactive parent cuts off its own ancestors too, since they are reached through it. All
    // these commands work on `g`, the owner's group, not on the parent's.
    if (sys->parent && sys->parent->group && sys->parent->group->m_active)
        runCommands(owner, sys->parent, g, dt, depth + 1);
    // Checked after the ancestors have run: a particle added by one of their commands sets m_alive
    // in time for the owner's own commands.
    if (sys == owner && !g->m_alive) return;
    for (uint32_t i = 0; i < sys->cmdCount; ++i) {
        xParCmd* c = &sys->cmd[i];
        if (xParCmdUpdateFunc fn = xParCmdGetUpdateFunc(c->tasset->type)) fn(c, g, dt);
    }
}

bool outsideView(const xVec3& pos, float r) {
    const xCamera* cam = zGlobalsMainCamera();
    if (!cam || !cam->lo_cam) return false;
    const RwSphere s = {{pos.x, pos.y, pos.z}, r};
    return RwCameraFrustumTestSphere(cam->lo_cam, &s) == rwSPHEREOUTSIDE;
}

void spriteBatch(xParSys* sys, xParGroup* g) {
    const uint8_t f = sys->tasset->flags;
    const xVec3 zero = {0, 0, 0};
    // Flag 0x08 wins over 0x20, and 0x10 over 0x40; with none of them set the position is passed
    // on unshifted.
    const xVec3 right = (f & 0x08) ? par_offset_right : (f & 0x20) ? -par_offset_right : zero;
    const xVec3 up = (f & 0x10) ? -par_offset_up : (f & 0x40) ? par_offset_up : zero;
    ptank_pool__pos_color_size_uv2 pool;
    pool.rs.texture = sys->txtr;
    pool.rs.src_blend = xParSysBlendOf(sys->tasset->renderSrcBlendMode);
    pool.rs.dst_blend = xParSysBlendOf(sys->tasset->renderDstBlendMode);
    pool.rs.flags = 0;
    pool.reset();
    const xParCmdTex* tex = g->m_cmdTex;
    for (xPar* p = g->m_root; p; p = p->m_next) {
        if (outsideView(p->m_pos, p->m_size)) continue;
        pool.next();
        if (!pool.valid()) break;
        *pool.pos = p->m_pos + right * p->m_size + up * p->m_size;
        std::memcpy(pool.color, p->m_c, 4);
        pool.size->x = pool.size->y = p->m_size;
        if (tex) {
            // Column 2, row 1 with units of 0.25 and an origin of 0 spans (0.5, 0.25) to (0.75,
            // 0.5).
            pool.uv[0] = {p->m_texIdx[0] * tex->unit_width + tex->x1, p->m_texIdx[1] * tex->unit_height + tex->y1};
            pool.uv[1] = {(p->m_texIdx[0] + 1) * tex->unit_width + tex->x1,
                          (p->m_texIdx[1] + 1) * tex->unit_height + tex->y1};
        } else {
            pool.uv[0] = {0, 0};
            pool.uv[1] = {1, 1};
        }
    }
    pool.flush();
}

// Asked both at the update and in render_par_sprite, so a sprite system is either batched or
// handed to the platform renderer, not both.
bool pooledSprites(const xParSys* sys) {
    return sys->tasset && sys->tasset->renderFunc == 0 && (sys->tasset->flags & XPARSYS_POOLED_SPRITES);
}

// Needs the asset, the group and an up-to-date sys->visible. The asset's flags switch things off
// while the setters take "on", hence the negations.
void applyFlags(xParSys* sys) {
    const uint8_t f = sys->tasset->flags;
    xParGroupSetAging(sys->group, !(f & XPARSYS_NOAGING));
    xParGroupSetVisibility(sys->group, sys->visible);
    xParGroupSetBack2Life(sys->group, !(f & XPARSYS_NOBACK2LIFE));
}

}  // namespace

// Pooled sprites were batched at the update and are drawn by the pool.
void render_par_sprite(void* system, xParGroup* group) {
    const xParSys* sys = static_cast<const xParSys*>(system);
    if (sys && pooledSprites(sys)) return;
    iParMgrRenderParSys_Sprite(system, group);
}

// Looked up by position, so the entries must stay in index order; the lookup does not consult the
// type field.
const xParSysInfo sParSysInfo[7] = {
    {0, render_par_sprite},
    {1, iParMgrRenderParSys_Streak},
    {2, iParMgrRenderParSys_Flat},
    {3, iParMgrRenderParSys_Static},
    {4, iParMgrRenderParSys_Ground},
    {5, iParMgrRenderParSys_QuadStreak},
    {6, iParMgrRenderParSys_InvStreak},
};

xParSysRenderFunc xParSysRenderFuncOf(uint32_t index) { return index < 7 ? sParSysInfo[index].func : nullptr; }

const uint32_t sBlendTable[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

uint32_t xParSysBlendOf(uint32_t index) { return index <= 10 ? sBlendTable[index] : uint32_t(rwBLENDONE); }

// Must run just once per asset, as a second swap would undo the first. The first 8 bytes, the
// base, are not swapped here.
int32_t xParSysAssetLayout(uint8_t* data, uint32_t size) {
    constexpr uint32_t kHead = sizeof(xParSysAsset);
    if (size < kHead) return -1;
    for (uint32_t at : {8u, 12u, 16u, 28u}) {
        uint32_t v;
        std::memcpy(&v, data + at, 4);
        v = __builtin_bswap32(v);
        std::memcpy(data + at, &v, 4);
    }
    uint16_t maxPar;
    std::memcpy(&maxPar, data + 22, 2);
    maxPar = __builtin_bswap16(maxPar);
    std::memcpy(data + 22, &maxPar, 2);
    xParSysAsset* a = reinterpret_cast<xParSysAsset*>(data);
    // The records end at their total, at the asset's end or at a type of no
    // known size, whichever comes first; what is kept is all init walks.
    const uint32_t room = size - kHead;
    // A 100-byte asset has room for 68 bytes of records, so a cmdSize of 80 is cut to 68 and the
    // function returns 100.
    const uint32_t total = a->cmdSize < room ? a->cmdSize : room;
    uint32_t at = 0, count = 0;
    while (count < a->cmdCount && at + 8 <= total) {
        uint32_t type;
        std::memcpy(&type, data + kHead + at, 4);
        type = __builtin_bswap32(type);
        // The size comes from a swapped copy of the type, while the record itself is still
        // untouched, so a record that would cross the total is left out whole rather than half
        // converted.
        const uint32_t len = xParCmdRecordSize(type);
        if (len == 0 || at + len > total) break;
        xParCmdSwapRecord(data + kHead + at, type);
        at += len;
        ++count;
    }
    a->cmdCount = static_cast<uint8_t>(count);
    // The links stay where the total puts them, within the asset.
    a->cmdSize = total;
    return static_cast<int32_t>(kHead + total);
}

void xParSysInit(void* system, void* asset) {
    xParSysInit(static_cast<xBase*>(system), static_cast<xParSysAsset*>(asset));
}

// Expects an asset already through xParSysAssetLayout, because cmdSize locates the links and
// record types are read in host order. If the command array cannot be allocated the system has no
// commands; if the group cannot, it stays idle, as update, render, reset, exit and the events test
// for null.
void xParSysInit(xBase* b, xParSysAsset* asset) {
    xParSys* sys = reinterpret_cast<xParSys*>(b);
    xBaseInit(b, &asset->base);
    b->eventHandler = xParSysEventCB;
    sys->tasset = asset;
    uint8_t* records = reinterpret_cast<uint8_t*>(asset) + sizeof(xParSysAsset);
    b->links = b->linkCount ? reinterpret_cast<const xLinkAsset*>(records + asset->cmdSize) : nullptr;
    sys->visible = asset->flags & XPARSYS_VISIBLE;
    sys->cmdCount = 0;
    sys->cmd = nullptr;
    sys->parent = nullptr;
    sys->txtr = nullptr;
    if (asset->cmdCount)
        sys->cmd = static_cast<xParCmd*>(xMemAlloc(gActiveHeap, asset->cmdCount * sizeof(xParCmd), 0));
    uint32_t at = 0;
    for (uint32_t i = 0; sys->cmd && i < asset->cmdCount; ++i) {
        xParCmdAsset* rec = reinterpret_cast<xParCmdAsset*>(records + at);
        const uint32_t len = xParCmdRecordSize(rec->type);
        if (len == 0 || at + len > asset->cmdSize) break;
        sys->cmd[sys->cmdCount++] = {1, rec};
        at += len;
    }
    sys->group = static_cast<xParGroup*>(xMemAlloc(gActiveHeap, sizeof(xParGroup), 0));
    if (!sys->group) return;
    // Zeroes the whole group, so priority, flags and the texture command have to be set
    // afterwards.
    xParGroupInit(sys->group);
    xParGroupSetPriority(sys->group, asset->priority);
    xParGroupRegister(sys->group);
    applyFlags(sys);
    // The first record of type 12 supplies the texture cells that spriteBatch reads; later ones
    // are not looked at here.
    for (uint32_t i = 0; i < sys->cmdCount; ++i)
        if (sys->cmd[i].tasset->type == 12) {
            sys->group->m_cmdTex = reinterpret_cast<xParCmdTex*>(sys->cmd[i].tasset);
            xParCmdTexInit(sys->group->m_cmdTex);
            break;
        }
    sys->group->draw = xParSysRenderFuncOf(asset->renderFunc);
}

void xParSysSetup(xParSys* sys) {
    if (!sys->tasset) return;
    xBase* parent = sys->tasset->parentID ? zSceneFindObject(sys->tasset->parentID) : nullptr;
    // The cast holds only for base type 39. A system naming itself gets no parent; longer loops
    // are left to the depth limit in runCommands.
    sys->parent = parent && parent->baseType == 39 && parent != &sys->base ? reinterpret_cast<xParSys*>(parent) : nullptr;
    sys->txtr = static_cast<RwTexture*>(xSTFindAsset(sys->tasset->textureID, nullptr));
}

// Leaves the group's m_active alone, so a system switched off by an event stays off.
void xParSysReset(xParSys* sys) {
    if (!sys->tasset) return;
    xBaseReset(&sys->base, &sys->tasset->base);
    sys->visible = sys->tasset->flags & XPARSYS_VISIBLE;
    if (!sys->group) return;
    xParGroupKillAllParticles(sys->group);
    applyFlags(sys);
}

// The kills return pooled particles to the shared pool; leaving the registry then keeps victimFor
// from reaching this group.
void xParSysExit(xParSys* sys) {
    if (!sys->group) return;
    xParGroupKillAllParticles(sys->group);
    xParGroupUnregister(sys->group);
}

int32_t xParSysEventCB(xBase*, xBase* to, uint32_t event, const float*, xBase*) {
    xParSys* sys = reinterpret_cast<xParSys*>(to);
    switch (event) {
    case kEventVisible:
    case kEventInvisible:
        sys->visible = event == kEventVisible;
        if (sys->group) xParGroupSetVisibility(sys->group, sys->visible);
        break;
    case kEventReset:
        xParSysReset(sys);
        break;
    case kEventOn:
    case kEventOff:
        if (sys->group) xParGroupSetActive(sys->group, event == kEventOn);
        break;
    default:
        break;
    }
    return 1;
}

void xParSysUpdate(xBase* b, xScene*, float dt) {
    xParSys* sys = reinterpret_cast<xParSys*>(b);
    if (!sys->tasset || !sys->group) return;
    if (sys->tasset->renderFunc == 0) setOffsets();
    for (xParGroup* g = sys->group; g; g = g->m_next) {
        // Switching a group off stops its commands but not the animate step, so its remaining
        // particles still run out their lives.
        if (g->m_active) runCommands(sys, sys, g, dt, 0);
        xParGroupAnimate(g, dt);
        // Comes after the animate step so that the batch carries this update's colors and sizes.
        if (g->m_root && pooledSprites(sys)) spriteBatch(sys, g);
    }
}

void xParSysRender(xBase* b) {
    xParSys* sys = reinterpret_cast<xParSys*>(b);
    if (!sys->tasset || !sys->group) return;
    for (xParGroup* g = sys->group; g; g = g->m_next) {
        if (!g->m_active || !g->m_visible || !g->m_alive || !g->draw) continue;
        RwRenderStateSet(rwRENDERSTATETEXTURERASTER, sys->txtr ? sys->txtr->raster : nullptr);
        RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(uintptr_t(xParSysBlendOf(sys->tasset->renderSrcBlendMode))));
        RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(uintptr_t(xParSysBlendOf(sys->tasset->renderDstBlendMode))));
        g->draw(sys, g);
    }
}

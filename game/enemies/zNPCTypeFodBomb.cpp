// The bomb robot: a fodder that homes in on the player with a fuse light
// blinking faster as it burns, and blows itself up.
#include "game/enemies/zNPCTypeFodder.h"

#include "engine/behave/xPsyche.h"
#include "engine/model/xModel.h"
#include "game/enemies/zNPCGoalFodder.h"
#include "game/enemies/zNPCGoalRobo.h"
#include "game/npc/zNPCSndTable.h"
#include "game/npc/zNPCSupport.h"

RwRaster* zNPCFodBomb::rast_blink = nullptr;

namespace {

// p carried by the matrix: rotated, then moved to its position.
xVec3 carry(const xMat4x3& m, const xVec3& p) {
    xVec3 out{};
    xMat3x3RMulVec(&out, reinterpret_cast<const xMat3x3*>(&m), &p);
    return out + m.pos;
}

}  // namespace

void zNPCFodBomb::Init(xEntAsset* asset) {
    zNPCRobot::Init(asset);
    FODR_InitKind(this, false);
}

void zNPCFodBomb::ParseINI() {
    zNPCRobot::ParseINI();
    if (!config) return;
    NPCS_SndTablePrepare(g_sndTrax_FodBomb);
    config->soundTables[0] = g_sndTrax_FodBomb;
}

void zNPCFodBomb::Setup() {
    zNPCRobot::Setup();
    // Looked up for every scene: a raster kept from an earlier scene's
    // package would point into memory that package took with it.
    rast_blink = NPCC_FindRWRaster("fx_fodbomb_blinker");
}

void zNPCFodBomb::SelfSetup() {
    vulnerability &= ~NPC_VULN_LASSO;
    zNPCRobot::SelfSetup();
    static const int32_t kOwn[] = {NPC_GOAL_ALERTFODBOMB};
    FODR_BrainKind(this, BOMB_grul_alert, kOwn, 1);
}

void zNPCFodBomb::Stun(float) { FODR_StunKind(this); }

void zNPCFodBomb::LassoModelIndex(int32_t* first, int32_t* second) {
    *first = -1;
    *second = -1;
}

uint32_t zNPCFodBomb::AnimPick(int32_t goalId, int32_t spot, xGoal* goal) {
    if (goalId == NPC_GOAL_ALERT || goalId == NPC_GOAL_ALERTFODBOMB)
        return g_hash_roboanim[spot == NPC_GSPOT_STARTALT ? ROBO_ANIM_MOVE01 : ROBO_ANIM_IDLE01];
    return zNPCRobot::AnimPick(goalId, spot, goal);
}

void zNPCFodBomb::BlinkerReset() {
    blinker.Reset();
    renderRequests &= ~NPC_RENDER_EXTRA;
}

void zNPCFodBomb::BlinkerUpdate(float dt, float fuse) {
    blinker.Update(dt, 1.0f - fuse, 0.1f, 0.03f);
    renderRequests |= NPC_RENDER_EXTRA;
}

bool zNPCFodBomb::BlinkerPos(xVec3* out) const {
    const xMat4x3* tip = BoneMat(3);
    const xMat4x3* root = BoneMat(0);
    if (!tip || !root) return false;
    // Entry 0 is the model's world matrix: through it the point is in the world.
    *out = carry(*root, carry(*tip, xVec3{0.0f, 0.49f, 0.0f}));
    return true;
}

void zNPCFodBomb::BlinkerRender() {
    xVec3 at{};
    // A model without the fuse's bones shows no light.
    if (BlinkerPos(&at)) blinker.Render(&at, 0.42f, rast_blink);
}

void zNPCFodBomb::RenderExtra() {
    BlinkerRender();
    zNPCRobot::RenderExtra();
}

// Drawing the player: the current character with its optional parts, the
// reticle, the take-over modes' parts; the title character's shadow parts;
// and the small effects of the moves (bubbles, limb streaks, the springboard
// trail).
#include <cmath>

#include "engine/entity/xEntFrame.h"
#include "engine/fx/xFX.h"
#include "engine/scene/xScene.h"
#include "engine/shadow/xShadow.h"
#include "game/fx/zFX.h"
#include "game/fx/zLasso.h"
#include "game/player/zEntPlayerLasso.h"
#include "game/player/zCruiseBubble.h"
#include "game/player/zEntPlayerBungeeState.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/shell/zGameExtras.h"
#include "platform/model/iModel.h"

// World frame the player is drawn with. zEntPlayer_Render puts it in the model's root matrix for
// the length of the draw, so drawing can differ from the frame the game logic works on.
xMat4x3 rendermat;
// Armed by onBone once the helmet has been drawn, and cleared when zEntPlayerCheckHelmetPop finds
// the helmet hidden and bursts it.
int32_t sHelmetPop = 0;
int32_t sShoePop = 0;

namespace {
// Indices into globals.partModel. The two shoes must stay next to each other, because the code
// reaches the second as kPartShoeL + 1.
enum : uint32_t {
    kPartBody, kPartArmL, kPartArmR, kPartSeat, kPartUnderwear, kPartWand, kPartTongue, kPartHelmet,
    kPartShoeL, kPartShoeR, kPartShadowBody, kPartShadowArmL, kPartShadowArmR, kPartShadowWand,
};
// Both bits go on and off together in show and hide, so a part that was hidden counts as
// unevaluated when onBone sees it again.
constexpr uint16_t kShown = kModelRender | kModelEvaluate;
constexpr uint32_t kCheatSeat = 0x10000000;
constexpr uint32_t kNoStreak = 0xDEAD;

// Gives null for an index past the table as well as for an empty slot, so callers test the result
// or pass it to show, hide or visible, which accept null.
xModelInstance* part(uint32_t i) { return i < uint32_t(kPlayerPartCount) ? globals.partModel[i] : nullptr; }
void show(xModelInstance* m) { if (m) m->flags |= kShown; }
void hide(xModelInstance* m) { if (m) m->flags &= uint16_t(~kShown); }
// Looks at the render bit alone: a part in its first frame on a bone, evaluated but not yet drawn,
// is still not visible.
bool visible(const xModelInstance* m) { return m && (m->flags & kModelRender); }

// A part on a bone of the body; the first frame only evaluates it, so that it
// appears with a pose, and from the next it is drawn and its pop is armed.
void onBone(xModelInstance* p, const xModelInstance& body, uint32_t bone, int32_t& pop)
{
    if (!p || !p->mat) return;
    // The matrix is set before the flags are looked at, so the part already sits on its bone in
    // the frame that first draws it.
    xModelGetBoneMat(p->mat[0], body, bone);
    if (!(p->flags & kModelEvaluate)) {
        p->flags |= kModelEvaluate;
    } else {
        p->flags |= kModelRender;
        pop = 1;
    }
}

bool inState(const char* n) { return zEntPlayer_InState(n); }

// Wand bubbles: the positions the stream last reached.
xVec3 sWandLast = {0.0f, 0.0f, 0.0f};
uint32_t sWandLastFrame = 0;
uint32_t sFrameCount = 0;

// Time gathered since the last springboard emission; used when the particle tank is off.
float sSpringTimer = 0.0f;

// One limb streak between two tags. The want field is worked out afresh on each call of
// zEntPlayer_StreakFX, while handle lasts across calls and tells whether a streak is running.
struct Streak {
    uint32_t handle;
    uint32_t tagA, tagB;
    bool want;
};
// Four per character: hands to elbows, feet to knees.
Streak sStreaks[3][4];
// False while the table is still zero-filled. A zero handle would pass for a running streak, so
// the reset must not stop handles before initStreaks has marked them as empty.
bool sStreaksReady = false;

void initStreaks()
{
    // The order within a row is a rule: zEntPlayer_StreakFX picks left hand, right hand, left foot
    // and right foot as 0 to 3. Handles are overwritten without being stopped, so running streaks
    // have to be stopped first.
    for (auto& row : sStreaks) {
        row[0] = {kNoStreak, kTagLeftHand, kTagLeftElbow, false};
        row[1] = {kNoStreak, kTagRightHand, kTagRightElbow, false};
        row[2] = {kNoStreak, kTagLeftFoot, kTagLeftKnee, false};
        row[3] = {kNoStreak, kTagRightFoot, kTagRightKnee, false};
    }
    sStreaksReady = true;
}
}  // namespace

void zEntPlayer_ResetRenderStatics()
{
    // The player may be drawn before its first frame.
    if (const xMat4x3* m = zEntPlayer_ModelMat()) rendermat = *m;
    sHelmetPop = sShoePop = 0;
    sSpringTimer = 0.0f;
    sWandLastFrame = 0;
    // Stop what is running before initStreaks wipes the handles; afterwards nothing would know
    // which streaks to stop.
    for (auto& row : sStreaks)
        for (Streak& s : row)
            if (sStreaksReady && s.handle != kNoStreak) xFXStreakStop(s.handle);
    initStreaks();
}

void zEntPlayerUpdateModel()
{
    // Decided by the model pointer rather than by gCurrentPlayer, so the part code does not run on
    // another character's model.
    if (globals.player.model && globals.player.model == globals.characterModel[ePlayer_Wexley]) zEntPlayerUpdateModelWX();
}

// Works out afresh which parts show, from the name and time of the player's animation state. The
// parts take their place from the body's matrices, so zEntPlayer_Render sets the draw frame before
// it comes here, and the bubble emitters that read the parts run after it.
void zEntPlayerUpdateModelWX()
{
    xModelInstance* root = globals.player.model;
    if (!root || !root->mat) return;
    xModelInstance* body = part(kPartBody) ? part(kPartBody) : root;
    if (!body->mat) return;
    const xAnimState* st = zEntPlayer_State();
    const char* s = st && st->name ? st->name : "";
    const float t = zEntPlayer_StateTime();

    for (uint32_t i : {kPartBody, kPartArmL, kPartArmR}) {
        xModelInstance* p = part(i);
        if (!p) continue;
        show(p);
        // The arms share the body's root frame; the body itself is skipped, since it is the
        // source.
        if (p != body && p->mat) p->mat[0] = body->mat[0];
    }
    if (zGameExtras_CheatFlags() & kCheatSeat)
        show(part(kPartSeat));
    else
        hide(part(kPartSeat));
    hide(part(kPartUnderwear));

    // zEntPlayer_ShadowModelDisable tests the same conditions to bring the wand back, so a state
    // added here has to be added there too.
    const bool wand = globals.spinActive || inState("BbashStart01") || inState("BbounceStrike01") ||
                      inState("BbounceStart01") || inState("BbounceAttack01");
    if (xModelInstance* w = part(kPartWand)) {
        if (wand) {
            show(w);
            if (w->mat) w->mat[0] = body->mat[0];
        } else {
            hide(w);
        }
    }

    if (xModelInstance* tongue = part(kPartTongue)) {
        // The tongue has its own animation table. It shows when that table holds a state with the
        // same name as the player's current one, and is hidden otherwise.
        xAnimState* ts = tongue->anim && tongue->anim->table ? xAnimTableGetState(tongue->anim->table, s) : nullptr;
        if (ts && tongue->anim->single && tongue->mat) {
            show(tongue);
            // States with this flag use the animation as a lean dial instead of a clock: a lean of
            // -1 to 1 maps to a time of 0 to 2, with upright at 1. A lean of 0.5 gives 1.5. Other
            // states follow the player's own time, which keeps tongue and body in step.
            const float time = (ts->userFlags & 0x40) ? 1.0f + tslide_lean : t;
            xAnimPlaySetState(tongue->anim->single, ts, time);
            // A zero step, because the time has just been set and must not advance further.
            xModelUpdate(tongue, 0.0f);
            xModelEval(tongue);
            xModelGetBoneMat(tongue->mat[0], *body, 3);
        } else {
            hide(tongue);
        }
    }

    xModelInstance* helmet = part(kPartHelmet);
    // The helmet comes on 0.1 into the start state and stays through the attack. In any other
    // state it is hidden, which lets an armed pop go off.
    if ((inState("BbashStart01") && t >= 0.1f) || inState("BbashAttack01"))
        onBone(helmet, *body, 5, sHelmetPop);
    else
        hide(helmet);

    const uint32_t bones[2] = {38, 42};
    for (uint32_t i = 0; i < 2; ++i) {
        xModelInstance* shoe = part(kPartShoeL + i);
        // The shoes come and go one after the other. In the start state the first appears at 0.4
        // and the second at 0.475; in the strike state the first goes after 0.4 and the second
        // after 0.44.
        const bool on = (inState("BbounceStart01") && t >= 0.4f + 0.075f * i) || inState("BbounceAttack01") ||
                        (inState("BbounceStrike01") && t <= 0.4f + 0.04f * i);
        if (on)
            onBone(shoe, *body, bones[i], sShoePop);
        else
            hide(shoe);
    }
}

// Swaps the drawn parts for the shadow parts; zEntPlayer_ShadowModelDisable swaps them back, so
// the two calls belong in a pair.
void zEntPlayer_ShadowModelEnable()
{
    if (gCurrentPlayer == ePlayer_Wexley) {
        for (uint32_t i : {kPartShadowBody, kPartShadowArmL, kPartShadowArmR}) show(part(i));
        if (xModelInstance* sw = part(kPartShadowWand)) {
            // The shadow wand copies the visibility of the real one, so this has to come before
            // the loop below hides the real wand. In the other order the wand would have no
            // shadow.
            if (visible(part(kPartWand)))
                show(sw);
            else
                hide(sw);
        }
        for (uint32_t i : {kPartBody, kPartArmL, kPartArmR, kPartWand}) hide(part(i));
    } else if (gCurrentPlayer == ePlayer_Kessra) {
        xModelInstance* m = globals.characterModel[ePlayer_Kessra];
        if (m && m->next) hide(m->next);
    }
}

void zEntPlayer_ShadowModelDisable()
{
    if (gCurrentPlayer == ePlayer_Wexley) {
        for (uint32_t i : {kPartBody, kPartArmL, kPartArmR}) show(part(i));
        // Enabling hid the wand and kept no note of whether it was shown, so the answer is worked
        // out again from the state.
        if (globals.spinActive || inState("BbashStart01") || inState("BbounceStrike01") || inState("BbounceStart01") ||
            inState("BbounceAttack01"))
            show(part(kPartWand));
        for (uint32_t i : {kPartShadowBody, kPartShadowArmL, kPartShadowArmR, kPartShadowWand}) hide(part(i));
    } else if (gCurrentPlayer == ePlayer_Kessra) {
        xModelInstance* m = globals.characterModel[ePlayer_Kessra];
        if (m && m->next) show(m->next);
    }
}

void zEntPlayerCheckHelmetPop()
{
    xModelInstance* h = part(kPartHelmet);
    // Waits until the helmet is hidden after having been drawn; until then the flag stays armed.
    if (!sHelmetPop || !h || visible(h) || !h->mat) return;
    // Hiding a part changes its flags and not its matrix, so this is still where the helmet last
    // sat.
    xVec3 at = h->mat[0].pos;
    at.y += 0.2f;
    zFX_SpawnBubbleHit(&at, 50);
    sHelmetPop = 0;
}

void zEntPlayerCheckShoePop()
{
    if (!sShoePop) return;
    for (uint32_t i = 0; i < 2; ++i) {
        xModelInstance* s = part(kPartShoeL + i);
        if (!s || visible(s) || !s->mat) continue;
        zFX_SpawnBubbleHit(&s->mat[0].pos, 10);
    }
    sShoePop = 0;
}

void zEntPlayerEmitTongueBubbles()
{
    xModelInstance* t = part(kPartTongue);
    // The random bit lets about half of the calls through, which thins the trail. The visibility
    // test comes first because it also covers a null part.
    if (!visible(t) || !t->mat || (xrand() & 1)) return;
    xVec3 at = t->mat[0].pos;
    at.y -= 0.1f;
    zFX_SpawnBubbleTrail(&at, 1);
}

void zEntPlayerEmitSlideBubbles()
{
    // Falls back to the player's own model when there is no separate body part.
    xModelInstance* b = part(kPartBody) ? part(kPartBody) : globals.player.model;
    if (!visible(b) || !b->mat || (xrand() & 1)) return;
    xVec3 at = b->mat[0].pos;
    at.y -= 0.1f;
    zFX_SpawnBubbleTrail(&at, 1);
}

// Spreads the bubbles over the stretch between the last position and this one, so a fast swing
// leaves a line rather than separate clumps. A count of 0 means 3.
void zEntPlayer_SpawnWandBubbles(const xVec3* pos, uint32_t count)
{
    if (!pos) return;
    ++sFrameCount;
    if (sFrameCount - sWandLastFrame > 5) sWandLast = *pos;
    sWandLastFrame = sFrameCount;
    const uint32_t n = count ? count : 3;
    constexpr uint32_t kMax = 16;
    xVec3 p[kMax], v[kMax];
    // The cap keeps the loop inside the fixed arrays; a larger count is cut to 16.
    const uint32_t m = n < kMax ? n : kMax;
    constexpr float jitter = 0.1f;
    for (uint32_t i = 0; i < m; ++i) {
        // Runs from 0 at the last position to 1 at the new one: three bubbles get 0, 0.5 and 1. A
        // single bubble goes to the new position, which also avoids dividing by zero.
        const float f = m > 1 ? float(i) / float(m - 1) : 1.0f;
        p[i] = sWandLast + (*pos - sWandLast) * f +
               xVec3{(xurand() - 0.5f) * jitter, (xurand() - 0.5f) * jitter, (xurand() - 0.5f) * jitter};
        // Sideways drift goes either way, but the vertical part has no downward half, so the
        // bubbles rise.
        v[i] = {xurand() - 0.5f, xurand() * 0.5f, xurand() - 0.5f};
    }
    zParPTankSpawnBubbles(p, v, m, 1.0f);
    sWandLast = *pos;
}

// First decides which limbs of the current character should trail, then starts, stops and feeds
// the streaks of all three characters. As the wants of the other two rows stay false, a change of
// character ends the streaks of the one before.
void zEntPlayer_StreakFX(xEnt*, float)
{
    if (!sStreaksReady) initStreaks();
    for (auto& row : sStreaks)
        for (Streak& s : row) s.want = false;
    const int32_t c = gCurrentPlayer;
    if (c < 0 || c > 2) return;
    Streak* row = sStreaks[c];
    const xAnimState* st = zEntPlayer_State();
    const char* s = st && st->name ? st->name : "";
    if (zEntPlayer_OnTrack()) {
        if (c == ePlayer_Kessra)
            row[0].want = row[1].want = true;
        else
            row[2].want = row[3].want = true;
    } else if (c == ePlayer_Kessra && std::strstr(s, "Tail")) {
        row[0].want = row[1].want = true;
    } else if (c == ePlayer_Wexley &&
               (inState("TongueJump01") || inState("TongueJumpXtra01") || inState("TongueDJumpApex01"))) {
        row[2].want = row[3].want = true;
    }
    // Added to whatever was chosen above, for any character.
    if (globals.springBounce) row[0].want = row[1].want = true;
    // Within this chain the first match wins, so the copter's streak applies when none of the
    // three named states is running. The last branch serves the character that is neither of the
    // two tested by name.
    if (c == ePlayer_Kessra) {
        if (inState("Melee01"))
            row[1].want = true;
        else if (inState("JumpMelee01"))
            row[2].want = true;
        else if (inState("LassoSwing"))
            row[2].want = row[3].want = true;
        else if (globals.copterActive)
            row[1].want = true;
    } else if (c == ePlayer_Wexley) {
        if (inState("BbowlWindup01")) row[1].want = true;
    } else if (inState("StunFall") || inState("StunJump")) {
        for (uint32_t i = 0; i < 4; ++i) row[i].want = true;
    }

    static const iColor_tag kColours[3][2] = {
        {{255, 255, 128, 255}, {196, 196, 64, 255}},
        {{255, 133, 133, 255}, {255, 133, 133, 255}},
        {{192, 192, 255, 255}, {192, 192, 255, 255}},
    };
    static const float kLife[3] = {0.7f, 0.6f, 0.8f};
    for (int32_t ch = 0; ch < 3; ++ch) {
        for (Streak& k : sStreaks[ch]) {
            const bool running = k.handle != kNoStreak;
            if (k.want && !running) {
                k.handle = xFXStreakStart(0.0f, 4.0f, kLife[ch], 0, &kColours[ch][0], &kColours[ch][1], 1);
                // Handles below 10 are usable; anything else counts as a failed start. The want
                // remains, so the next call that still asks for the limb tries again.
                if (k.handle >= 10) k.handle = kNoStreak;
            } else if (!k.want && running) {
                xFXStreakStop(k.handle);
                k.handle = kNoStreak;
            }
            if (k.handle == kNoStreak) continue;
            xVec3 a, b;
            // Both ends are needed. If either tag is not found the streak keeps running but gets
            // no new point in this call.
            if (zEntPlayer_TagPos(ch, k.tagA, &a) && zEntPlayer_TagPos(ch, k.tagB, &b)) xFXStreakUpdate(k.handle, &a, &b);
        }
    }
}

void zEntPlayer_SpringboardFX(xEnt* ent, float dt)
{
    // Stops once the player starts to fall; a vertical speed of exactly zero still passes.
    if (!globals.springBounce || !ent || !ent->frame || ent->frame->vel.y < 0.0f) return;
    const xMat4x3* m = zEntPlayer_ModelMat();
    if (!m) return;
    if (zParPTankEnabled()) {
        zFX_SpawnBubbleTrail(&m->pos, 3);
        return;
    }
    sSpringTimer += dt;
    // Limits the emitter path to one emission per stretch of more than 0.02. With steps of 0.0167
    // the first call reaches 0.0167 and waits, and the second reaches 0.0333 and emits.
    if (sSpringTimer <= 0.02f) return;
    sSpringTimer = 0.0f;
    const float r = 0.05f + 0.15f * xurand();
    const xVec3 at = m->pos + xVec3{0.0f, 1.5f, 0.0f} + m->right * 0.15f;
    const xVec3 vel = {1.0f, 0.0f, 0.0f};
    zFX_EmitSpinBubbles(zEntPlayer_SpinBubbleEmitter(), at, vel, r, 1.2f * r, 100.0f, 1.0f, xTwoPi, dt);
}

// Without a target the outputs are left as they were, so a caller must check the target or preset
// them. Either pointer may be null. Bounds other than spheres report a radius of 1.
void get_reticle_bound(xVec3* center, float* radius)
{
    xEnt* t = gReticleTarget;
    if (!t) return;
    if (center) *center = *xBoundCenter(&t->bound);
    if (radius) *radius = t->bound.type == k_XBOUNDTYPE_SPHERE ? t->bound.sph.r : 1.0f;
}

void zEntPlayer_ReticleRender(xEnt*)
{
    xModelInstance* m = zEntPlayer_ReticleModel();
    if (!gReticleTarget || !m || !m->mat) return;
    xVec3 c;
    float r = 1.0f;
    get_reticle_bound(&c, &r);
    // The axes are rebuilt from the angle on each call, so the scaling below starts from unit
    // length and does not pile up from frame to frame.
    xMat3x3RotY(&m->mat[0], sReticleRotation);
    m->mat[0].right *= r;
    m->mat[0].up *= r;
    m->mat[0].at *= r;
    m->mat[0].pos = c;
    m->alpha = sReticleAlpha;
    xModelRender(m);
}

// The lane is drawn by the vertical shadow cache of the shadow renderer.
void zEntPlayer_BubbleBowlLaneRender(xEnt*) {}

void zEntPlayer_Render(xEnt* ent)
{
    if (!ent) return;
    bungee_state::render();
    // A true result ends the player's draw here, before the visibility test and before the model
    // is touched.
    if (cruise_bubble::render()) return;
    if (!globals.playerVisible) {
        xShadowManager_Remove(ent);
        return;
    }
    xModelInstance* m = ent->model;
    if (!m || !m->mat) return;
    // From here to the restore near the end the model holds the draw frame. An early return in
    // between would leave it there for the code that runs later.
    const xMat4x3 saved = m->mat[0];
    const bool setDown = gCurrentPlayer == ePlayer_Kessra && (inState("SD0_SetDown") || inState("SD1_SetDown"));
    m->mat[0] = rendermat;
    // Shifts the drawing forward a little during the set-down; the saved frame is not affected.
    if (setDown) m->mat[0].pos += m->mat[0].at * 0.1f;
    // Must come before the emitters and pop checks, which read the visibility and matrices that it
    // sets.
    zEntPlayerUpdateModel();

    if (gCurrentPlayer == ePlayer_Wexley) {
        zEntPlayerEmitTongueBubbles();
        xVec3 a, b;
        // Both positions are filled in only when both lookups succeed, so a and b are used under
        // this test alone.
        const bool tags = zEntPlayer_TagPos(ePlayer_Wexley, kTagWandA, &a) && zEntPlayer_TagPos(ePlayer_Wexley, kTagWandB, &b);
        if (tags && zParPTankEnabled()) {
            if (inState("BbashStart01")) {
                const xVec3 mid = (a + b) * 0.5f;
                zEntPlayer_SpawnWandBubbles(&mid, 0);
            }
            // Runs after the model update, so a helmet hidden in this frame bursts in this frame.
            zEntPlayerCheckHelmetPop();
            if (inState("BbounceStart01")) {
                const xVec3 mid = (a + b) * 0.5f;
                zEntPlayer_SpawnWandBubbles(&mid, 0);
            }
            zEntPlayerCheckShoePop();
        }
        if (zEntPlayer_OnTrack()) zEntPlayerEmitSlideBubbles();
    } else if (gCurrentPlayer == ePlayer_Kessra) {
        // Only a rope that is out: every way out of the lasso moves clears
        // its flags, and a stale shape would hang from the hand.
        if (sLasso && sLasso->flags) zLasso_Render(sLasso);
        zEntPlayerEmitSlideBubbles();
    }

    const xMat4x3& cam = globals.camera.mat;
    bool reticleFirst = false;
    if (gReticleTarget) {
        const xVec3 to = *xBoundCenter(&gReticleTarget->bound) - cam.pos;
        // Positive when the target lies ahead of the camera. With the camera at the origin facing
        // +z, a target at z = -5 gives -5 and the reticle is not drawn.
        reticleFirst = to.dot(cam.at) > 0.0f;
    }
    // Wexley is drawn over the reticle; for the other characters the reticle goes on after the
    // player.
    if (reticleFirst && gCurrentPlayer == ePlayer_Wexley) zEntPlayer_ReticleRender(ent);
    xEntRender(ent);
    if (reticleFirst && gCurrentPlayer != ePlayer_Wexley) zEntPlayer_ReticleRender(ent);

    m->mat[0] = saved;
    if (globals.bowlRolling) zEntPlayer_BubbleBowlLaneRender(ent);
}

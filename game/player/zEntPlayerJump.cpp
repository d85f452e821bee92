// Jumps: the take-off speed that reaches an apex height under the
// character's jump gravity blending back to the global gravity, the jump
// update that applies that gravity and lands the player, and the velocity
// pass after collision.
#include <cmath>

#include "engine/entity/xEntFrame.h"
#include "game/camera/zCamera.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/shell/zRumble.h"

float bbash_tmr = 0.0f;
float bbash_end_tmr = 0.0f;
float bbash_start_ht = 0.0f;
float bbash_speed = 0.0f;

namespace {
// The apex of a flight that starts at height 0 with upward speed v0 under
// the gravity model, found by following it phase by phase in doubles.
constexpr float kNoApex = 1.0f;

// Newton steps on the blend phase's apex cubic, to undo the float solver's
// rounding.
double polishRoot(double u, double a, double b, double c, double d)
{
    for (int i = 0; i < 4; ++i) {
        double f = ((a * u + b) * u + c) * u + d;
        double df = (3.0 * a * u + 2.0 * b) * u + c;
        if (df == 0.0) break;
        u -= f / df;
    }
    return u;
}

bool inState(const char* a, const char* b) { return zEntPlayer_InState(a) || zEntPlayer_InState(b); }
}  // namespace

float CalcJumpImpulse_Smooth(float g, float J, float H, float T, float S)
{
    // Phase 1: the apex while the jump gravity holds.
    if (J > 0.0f) {
        float t = std::sqrt(2.0f * H / J);
        if (t >= 0.0f && t <= T) return J * t;
    }
    const double dg = g, dJ = J, dH = H, dT = T, dS = S > 0.0f ? S : 0.0;
    // Phase 3: the apex after the blend. With x the speed at the end of the
    // jump gravity and c the speed the blend takes away, the apex height is
    // (x - c)^2 / 2g + x (T + S) + K; x >= c puts the apex after the blend.
    if (dg > 0.0) {
        const double c = dS * (dJ + dg) * 0.5;
        const double K = dJ * dT * dT * 0.5 - dJ * dS * dS * 0.5 - (dg - dJ) * dS * dS / 6.0;
        const double b = 2.0 * dg * (dT + dS) - 2.0 * c;
        const double cc = c * c + 2.0 * dg * (K - dH);
        const double disc = b * b - 4.0 * cc;
        if (disc >= 0.0) {
            const double x = (-b + std::sqrt(disc)) * 0.5;
            if (x - c >= 0.0) return float(x + dJ * dT);
        }
    }
    // Phase 2: the apex inside the blend, u seconds into it: the cubic
    // (k/3) u^3 + ((kT + J)/2) u^2 + J T u + J T^2/2 - H = 0, k = (g - J)/S.
    if (dS > 0.0) {
        const double k = (dg - dJ) / dS;
        const double a3 = k / 3.0, b3 = (k * dT + dJ) * 0.5, c3 = dJ * dT, d3 = dJ * dT * dT * 0.5 - dH;
        float r[3] = {0, 0, 0};
        int n = xMathSolveCubic(float(a3), float(b3), float(c3), float(d3), &r[0], &r[1], &r[2]);
        double best = -1.0;
        for (int i = 0; i < n; ++i) {
            double u = polishRoot(r[i], a3, b3, c3, d3);
            if (u >= -1e-6 && u <= dS + 1e-6 && (best < 0.0 || u < best)) best = u < 0.0 ? 0.0 : u;
        }
        if (best >= 0.0) return float(dJ * best + k * best * best * 0.5 + dJ * dT);
    }
    return kNoApex;
}

void CalcJumpImpulse(zJumpParam* param, const zPlayerSettings* settings)
{
    if (!settings) settings = globals.playerSettings;
    if (!param || !settings) return;
    param->impulse =
        CalcJumpImpulse_Smooth(globals.Gravity, settings->JumpGravity, param->height, param->gravityTime,
                               settings->GravSmooth);
}

void zEntPlayerJumpStart(xEnt* ent, const zJumpParam* param)
{
    if (!ent || !ent->frame || !param) return;
    const zPlayerSettings* s = globals.playerSettings;
    globals.currentGravity = s ? s->JumpGravity : globals.Gravity;
    globals.jumpHoldTimer = param->holdTime;
    globals.jumpGravityTimer = param->gravityTime;
    ent->frame->vel.y = param->impulse;
    globals.jumpState = 2;
    const uint32_t flags = zEntPlayer_StateFlags();
    if (zEntPlayer_MoveKind(flags) == 7 || (flags & 0x100)) globals.jumpFromSpecial = 1;
}

void zEntPlayerJumpAddDriver(xEnt* ent)
{
    if (ent && ent->frame && sDriveVel.y > 0.0f) ent->frame->vel.y += sDriveVel.y;
}

float zEntPlayer_LandingVolume(float impact)
{
    if (impact < 0.0f) return 0.0f;
    if (impact <= 10.0f) return impact / 10.0f;
    return 1.0f;
}

void zEntPlayerJumpLand(xEnt* ent)
{
    globals.jumpState = 0;
    globals.landingPending = 0;
    zEntPlayerControlOn(CONTROL_OWNER_HURT);
    const float vy = ent && ent->frame ? ent->frame->vel.y : 0.0f;
    const float impact = -vy - 5.0f;
    const float volume = zEntPlayer_LandingVolume(impact);
    if (volume > 0.0f && !zEntPlayer_SceneIs("MNU3")) {
        zEntPlayer_SNDPlay(1, 0.0f);
        zEntPlayer_SNDSetVol(1, volume);
    }
    constexpr int32_t kLandRumbleKind = 3;
    if (impact > 12.0f) zPadAddRumble(kLandRumbleKind, 0.008f * impact, 0, 0);
}

void zEntPlayerJumpUpdate(xEnt* ent, xScene*, float dt)
{
    xEntFrame* f = ent ? ent->frame : nullptr;
    if (!f) return;

    // The bubble bash: a pause in the air, then a dive at the bash speed.
    if (zEntPlayer_InState("BbashStrike01") && zEntPlayer_StateTime() < 0.433333f) return;
    if (inState("BbashAttack01", "BbashStart01") || zEntPlayer_InState("BbashStrike01")) {
        const float before = bbash_tmr;
        bbash_tmr += dt;
        if (before < 0.0f && bbash_tmr >= 0.0f) f->vel.y = bbash_speed;
        if (bbash_tmr > 0.0f && bbash_tmr > globals.BBashCVTime) f->vel.y -= globals.Gravity * dt;
        return;
    }

    globals.prevJumpState = globals.jumpState;

    // Releasing the button, or losing control, within the hold time ends the rise.
    if (globals.jumpHoldTimer > 0.0f) {
        globals.jumpHoldTimer -= dt;
        if (globals.jumpHoldTimer < 0.0f) globals.jumpHoldTimer = 0.0f;
        if (globals.jumpHoldTimer > 0.0f && (globals.controlOffMask || !(zEntPlayer_PadHeld() & kPadJump))) {
            globals.jumpHoldTimer = 0.0f;
            globals.jumpGravityTimer = 0.0f;
            globals.currentGravity = globals.Gravity;
        }
    }

    // The jump gravity, then its blend back to the global gravity.
    if (globals.jumpGravityTimer != 0.0f) {
        const zPlayerSettings* s = globals.playerSettings;
        const float smooth = s ? s->GravSmooth : 0.0f;
        const float jg = s ? s->JumpGravity : globals.Gravity;
        globals.jumpGravityTimer -= dt;
        if (globals.jumpGravityTimer == 0.0f) globals.jumpGravityTimer = 1e-7f;
        if (globals.jumpGravityTimer <= -smooth) {
            globals.jumpGravityTimer = 0.0f;
            globals.jumpHoldTimer = 0.0f;
            globals.currentGravity = globals.Gravity;
        } else if (globals.jumpGravityTimer < 0.0f) {
            const float k = -globals.jumpGravityTimer / smooth;
            globals.currentGravity = jg * (1.0f - k) + globals.Gravity * k;
        }
    }

    const xCollis* floor = zEntPlayer_Floor();
    const xEnt* floorEnt = zEntPlayer_CollEnt(floor);
    const bool onFloor = floor && (floor->flags & k_HIT_IT) && !(floorEnt && floorEnt->base.baseType == kBaseTrigger);
    if (onFloor && f->vel.y <= 0.0f) {
        if (globals.jumpState != 0) zEntPlayerJumpLand(ent);
        globals.jumpState = 0;
        globals.canJump = 1;
        globals.canBounce = 1;
        if (!(gCurrentPlayer == ePlayer_Kessra && zEntPlayer_InState("Fall01"))) globals.canDoubleJump = 1;
        globals.bouncedFrom = nullptr;
        globals.bounced = 0;
        globals.bounceRequest = 0;
        globals.springBounce = 0;
        globals.jumpFromSpecial = 0;
        zCameraSetBbounce(0);
        zCameraSetLongbounce(0);
        zCameraSetHighbounce(0);
    } else if (globals.jumpState == 0) {
        globals.jumpState = 1;
        globals.airTime = 0.0f;
    } else if (globals.jumpState == 1) {
        globals.airTime += dt;
        if (globals.airTime >= 0.25f) globals.jumpState = 2;
    } else if (globals.jumpState == 2) {
        if (f->vel.y < 16.0f && globals.springBounce) {
            globals.springBounce = 0;
            const xEnt* board = reinterpret_cast<const xEnt*>(globals.bouncedFrom);
            bool still = true;
            if (board && (board->base.flags & XBASE_ENTITY) && board->frame) {
                const xVec3 d = board->frame->mat.pos - board->frame->oldmat.pos;
                still = d.x == 0.0f && d.z == 0.0f;
            }
            if (still) globals.canDoubleJump = 1;
        }
    } else if (globals.jumpState == 3) {
        f->vel.x *= 0.96f;
        f->vel.z *= 0.96f;
    }

    if (globals.currentGravity != 0.0f && (globals.jumpState == 1 || globals.jumpState == 2)) {
        if (zEntPlayer_InState("JumpMelee01") && zEntPlayer_StateTime() < 0.25f)
            f->vel.y -= 0.64f * globals.currentGravity * dt;
        else if (!globals.copterActive && !inState("BbounceStart01", "BbounceAttack01"))
            f->vel.y -= globals.currentGravity * dt;
    }

    if (globals.jumpState == 0 || globals.jumpState == 1) {
        globals.canJump = 1;
        globals.lastDoubleJumpCount = globals.doubleJumpCount;
        globals.doubleJumpCount = 0;
    }
}

void zEntPlayerVelUpdate(xEnt* ent, xScene*, float dt)
{
    xEntFrame* f = ent ? ent->frame : nullptr;
    if (!f) return;
    if ((zEntPlayer_StateFlags() & 0x100) || zEntPlayer_OnTrack()) return;
    xVec3& v = f->vel;
    const xMat4x3* m = zEntPlayer_ModelMat();

    // The rolling ball keeps its speed along the facing.
    if (zEntPlayer_InState("BoulderRoll01")) {
        if (!m) return;
        const float fx = 2.5f * m->at.x, fz = 2.5f * m->at.z;
        if (fx > 0.0f ? v.x < fx : v.x > fx) v.x = fx;
        if (fz > 0.0f ? v.z < fz : v.z > fz) v.z = fz;
        return;
    }
    // The bowling launch eases from the launch speed down to the least speed.
    if (globals.bowlRolling) {
        if (!m) return;
        const float k = 1.0f / std::pow(1.0f + sBubbleBowlTimer, 4.0f);
        const float speed = globals.BubbleBowlMinSpeed * (1.0f - k) + globals.bowlLaunchSpeed * k;
        v.x = m->at.x * speed;
        v.z = m->at.z * speed;
        return;
    }

    const bool slippery = zEntPlayer_Slippery();
    if (globals.slideSpeed <= 0.0f && !slippery && globals.pushStrength <= 0.0f) {
        // Only standing stops the player: once it has left the ground (state
        // 1 as well) its fall keeps the gravity the jump update gave it.
        if (globals.jumpState != 0) return;
        if (globals.knockBackTimer > 0.0f) {
            const float k = globals.knockBackTimer / (dt + globals.knockBackTimer);
            v.x *= k;
            v.z *= k;
        } else {
            v.x = v.z = 0.0f;
        }
        v.y = 0.0f;
        // A falling platform carries its rider down with it.
        constexpr uint8_t kPlatformFalling = 11;
        const xEnt* fe = zEntPlayer_CollEnt(zEntPlayer_Floor());
        if (fe && fe->base.baseType == kBasePlatform && fe->subtype == kPlatformFalling && sDriveVel.y < 0.0f)
            v.y = sDriveVel.y;
        return;
    }
    if (globals.slideSpeed > 0.0f && !globals.slideFlag) {
        const float s = 2.15f - globals.slideSpeed;
        if (globals.jumpState == 0) v.y = 0.0f;
        if (s < 0.4f) {
            const float k = (0.4f - s) / (dt + 0.4f - s);
            v.x *= k;
            v.z *= k;
        } else {
            v.x = v.z = 0.0f;
            return;
        }
    }
    if (v.length2() < 0.0001f) {
        v = {0.0f, 0.0f, 0.0f};
        return;
    }

    uint32_t first = 0;
    if (slippery) {
        if (zEntPlayer_OnFloor()) {
            if (f->mat.pos.y > f->oldmat.pos.y) {
                v.x *= 0.97f;
                v.z *= 0.97f;
            }
        } else {
            v.y = 0.0f;
            first = 2;
        }
    }
    xEntCollis* rec = ent->collis;
    if (!rec) return;
    float v2 = v.length2();
    for (uint32_t i = first; i < 6; ++i) {
        const xCollis& c = rec->colls[i];
        if (!(c.flags & k_HIT_IT) || !(c.dist < kPlayerRadius)) continue;
        const xEnt* o = zEntPlayer_CollEnt(&c);
        if (o && o->base.baseType == kBaseTrigger) continue;
        // Only contacts the player moves toward and into.
        const float vn = v.dot(c.normal);
        if (!(v.dot(c.heading) > 0.0f) || vn > 0.0f) continue;
        // Within 15 degrees of head-on the player stops; else it slides along.
        if (vn * vn >= 0.965926f * 0.965926f * v2) {
            v = {0.0f, 0.0f, 0.0f};
            return;
        }
        v += c.normal * (-vn * 0.5f);
        v2 = v.length2();
    }
}

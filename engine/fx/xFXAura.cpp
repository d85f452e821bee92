// Auras: two pulsing, counter-rotating glow quads behind an owner that asks
// for its aura every frame, with the owner drawn again on top.
#include <cmath>

#include "engine/asset/xstransvc.h"
#include "engine/fx/xFX.h"
#include "engine/fx/xFXIm.h"
#include "engine/game_services.h"
#include "engine/objects/xBase.h"
#include "engine/util/xString.h"
#include "sdk/rw/rw.h"

// Keeps a fixed table of aura requests and turns the live ones into additive billboards. An owner
// calls xFXAuraAdd, which stamps its entry with gFrameCount; xFXAuraUpdate then advances the pulse
// and spin and frees entries whose stamp is not the current frame, and xFXAuraRender draws those
// that carry it. The pulse and the two angles are shared, so all auras throb and turn in step.
// Without gAuraTex both update and render return at once.
xFXAuraEntry sAura[kFXAuraMax];
xFXAuraAngle sAuraAngle[2] = {{0, 1, 0}, {0, 1, 0}};
float sAuraPulseAng[2] = {0, 0};
float sAuraPulse[2] = {0, 0};
RwTexture* gAuraTex = nullptr;

namespace {
constexpr float kTwoPi = 6.2831855f;
RwTexture* findAuraTex() { return static_cast<RwTexture*>(xSTFindAsset(xStrHash("aura2"), nullptr)); }
void setState(RwRenderState s, intptr_t v) { RwRenderStateSet(s, reinterpret_cast<void*>(v)); }
}  // namespace

void xFXAuraInit() {
    if (!gAuraTex) gAuraTex = findAuraTex();
    for (xFXAuraEntry& e : sAura) e = {};
}

void xFXAuraSetup() { gAuraTex = findAuraTex(); }

void xFXAuraAdd(xBase* owner, const xVec3* pos, const uint8_t* colour, float size) {
    xFXAuraEntry* slot = nullptr;
    // The owner's existing entry is looked for before a free one, so a second request in one frame
    // updates it instead of adding another aura. When the table is full the request is ignored.
    for (xFXAuraEntry& e : sAura)
        if (e.owner == owner && owner) {
            slot = &e;
            break;
        }
    if (!slot)
        for (xFXAuraEntry& e : sAura)
            if (!e.owner) {
                slot = &e;
                break;
            }
    if (!slot) return;
    slot->owner = owner;
    slot->frame = uint32_t(gFrameCount);
    // A null pos or colour leaves the entry's earlier value in place, while size is overwritten
    // each time.
    if (pos) slot->pos = *pos;
    if (colour) slot->colour = {colour[0], colour[1], colour[2], colour[3]};
    slot->size = size;
}

void xFXAuraUpdate(float dt) {
    if (!gAuraTex) return;
    sAuraPulseAng[0] += 2.0f * dt;
    sAuraPulseAng[1] += 2.3f * dt;
    for (int i = 0; i < 2; ++i) {
        // One subtraction is enough as long as a step adds less than a full turn.
        if (sAuraPulseAng[i] > kTwoPi) sAuraPulseAng[i] -= kTwoPi;
        sAuraPulse[i] = 0.1f * std::sin(sAuraPulseAng[i]);
    }
    float a = sAuraAngle[0].angle + 0.5f * dt;
    if (a > 3.1415927f) a -= kTwoPi;
    sAuraAngle[0] = {a, std::cos(a), std::sin(a)};
    // Negating the angle keeps the cosine and flips only the sine, so the second quad needs no
    // trigonometry of its own.
    sAuraAngle[1] = {-a, sAuraAngle[0].cc, -sAuraAngle[0].ss};
    for (xFXAuraEntry& e : sAura)
        if (e.frame != uint32_t(gFrameCount)) e.owner = nullptr;
}

void RenderRotatedBillboard(const xVec3* pos, const xFXAuraAngle* rot, int count, float width, float height,
                            iColor_tag colour, bool flip) {
    RwCamera* cam = RwCameraGetCurrentCamera();
    RwFrame* f = cam ? RwCameraGetFrame(cam) : nullptr;
    const RwMatrix* m = f ? RwFrameGetLTM(f) : nullptr;
    if (!pos || !m || !rot) return;
    const xVec3 right{m->right.x, m->right.y, m->right.z}, up{m->up.x, m->up.y, m->up.z};
    const xVec3 eye{m->pos.x, m->pos.y, m->pos.z};
    const float nearP = cam->nearPlane;
    const float t0 = flip ? 0.999f : 0.0f, t1 = flip ? 0.0f : 0.999f;
    RwIm3DVertex* v = xFXImVerts();
    int n = 0;
    // A quad takes six vertices, so the loop stops at 80 quads, before the buffer would overflow.
    for (int i = 0; i < count && n + 6 <= kFXImMax; ++i) {
        float hw = 0.5f * width * (1.0f + sAuraPulse[0]);
        float hh = 0.5f * height * (1.0f + sAuraPulse[1]);
        const xVec3 d = pos[i] - eye;
        const float L = xVec3Length(&d);
        if (L < nearP + 0.1f) continue;
        // The quad is moved two units toward the eye and shrunk by the same ratio, so it looks
        // unchanged in size. At L = 10 the centre goes to 8 and the half sizes are scaled by 0.8.
        const float D = std::fmax(L - 2.0f, nearP + 0.1f);
        const xVec3 p = pos[i] + d * ((D - L) / L);
        hw *= D / L;
        hh *= D / L;
        const float c = rot->cc, s = rot->ss;
        // At angle 0 the corners lie straight below, right, left and above the centre, so width
        // and height measure the diagonals.
        const xVec3 A = p - right * (hw * s) - up * (hh * c);
        const xVec3 B = p + right * (hw * c) - up * (hh * s);
        const xVec3 C = p - right * (hw * c) + up * (hh * s);
        const xVec3 Dv = p + right * (hw * s) + up * (hh * c);
        xFXImSet(v[n++], A, colour.r, colour.g, colour.b, colour.a, t0, t0);
        xFXImSet(v[n++], B, colour.r, colour.g, colour.b, colour.a, t1, t0);
        xFXImSet(v[n++], C, colour.r, colour.g, colour.b, colour.a, t0, t1);
        xFXImSet(v[n++], C, colour.r, colour.g, colour.b, colour.a, t0, t1);
        xFXImSet(v[n++], B, colour.r, colour.g, colour.b, colour.a, t1, t0);
        xFXImSet(v[n++], Dv, colour.r, colour.g, colour.b, colour.a, t1, t1);
    }
    // Positions and texture coordinates are declared; the colour rides along
    // so the aura shows its owner's colour.
    xFXImFlush(v, n, rwPRIMTYPETRILIST);
}

void xFXAuraRender() {
    if (!gAuraTex) return;
    RwInt32 fog = 0;
    RwRenderStateGet(rwRENDERSTATEFOGENABLE, &fog);
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, RwTextureGetRaster(gAuraTex));
    setState(rwRENDERSTATEVERTEXALPHAENABLE, 1);
    setState(rwRENDERSTATESRCBLEND, rwBLENDSRCALPHA);
    setState(rwRENDERSTATEDESTBLEND, rwBLENDONE);
    setState(rwRENDERSTATEZTESTENABLE, 1);
    setState(rwRENDERSTATEZWRITEENABLE, 0);
    setState(rwRENDERSTATEFOGENABLE, 0);
    const uint32_t now = uint32_t(gFrameCount);
    for (const xFXAuraEntry& e : sAura) {
        if (e.frame != now || !e.owner) continue;
        RenderRotatedBillboard(&e.pos, &sAuraAngle[0], 1, e.size, e.size, e.colour, false);
        RenderRotatedBillboard(&e.pos, &sAuraAngle[1], 1, e.size, e.size, e.colour, true);
    }
    setState(rwRENDERSTATESRCBLEND, rwBLENDSRCALPHA);
    setState(rwRENDERSTATEDESTBLEND, rwBLENDINVSRCALPHA);
    setState(rwRENDERSTATEZTESTENABLE, 1);
    setState(rwRENDERSTATEZWRITEENABLE, 1);
    setState(rwRENDERSTATEFOGENABLE, fog);
    // Owners are redrawn after all the glows, with depth writes back on. The flag test must
    // precede the cast, since only entities can be treated as xEnt.
    for (const xFXAuraEntry& e : sAura)
        if (e.frame == now && e.owner && (e.owner->flags & XBASE_ENTITY))
            zEntPickup_RenderOne(reinterpret_cast<xEnt*>(e.owner));
}

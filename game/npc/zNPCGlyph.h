#pragma once
// Glyphs: small models NPCs show above or beside themselves as signs (the
// speech marks of a villager, the stars of a dazed robot, currency items),
// handed out from one fixed pool per kind whose models are made at scene
// preparation, stepped each frame and drawn in an opaque and a translucent
// pass.
#include <cstdint>

#include "engine/math/xMath3.h"

struct xModelInstance;

enum en_npcglyph : int32_t {
    NPC_GLYPH_UNKNOWN = 0,
    NPC_GLYPH_SHINYONE = 1,
    NPC_GLYPH_SHINYFIVE = 2,
    NPC_GLYPH_SHINYTEN = 3,
    NPC_GLYPH_SHINYFIFTY = 4,
    NPC_GLYPH_SHINYHUNDRED = 5,
    NPC_GLYPH_TALK = 6,
    NPC_GLYPH_TALKOTHER = 7,
    NPC_GLYPH_FRIEND = 8,
    NPC_GLYPH_DAZED = 9,
    NPC_GLYPH_NOMORE = 10,
};

enum : int32_t {
    GLYF_FLG_INUSE = 0x1,
    GLYF_FLG_VISIBLE = 0x2,
    GLYF_FLG_MOVING = 0x4,  // for the talk kinds: facing the camera
    GLYF_FLG_STEPPED = 0x8,
    GLYF_FLG_TIMED = 0x10,
    GLYF_FLG_SPIN = 0x20,
    GLYF_FLG_SCALED = 0x40,
};

struct NPCGlyph {
    en_npcglyph typ_glyph;
    int32_t flg_glyph;
    xModelInstance* mdl_glyph;
    xVec3 pos;
    xVec3 vel;
    xMat3x3 rot_delta;
    xVec3 scale;
    float tmr_timeleft;

    void Init(en_npcglyph kind);
    void Reset();
    void Discard();
    void Enable(int32_t on);
    void PosSet(const xVec3* p);
    void VelSet(const xVec3* v);
    void ScaleSet(const xVec3* s);
    void RotSet(const xVec3* angles, int32_t spin);
    void RotSet(const xMat3x3* m, int32_t spin);
    void RotAddDelta(const xMat3x3* delta);
    void Timestep(float dt);
    void Render();
};

extern const char* g_strz_glyphmodel[NPC_GLYPH_NOMORE];
extern int32_t g_cnt_activeGlyphs[NPC_GLYPH_NOMORE];

void zNPCGlyph_Startup();
void zNPCGlyph_Shutdown();
void zNPCGlyph_ScenePrepare();
void zNPCGlyph_SceneFinish();
void zNPCGlyph_SceneReset();
void zNPCGlyph_ScenePostInit();
void zNPCGlyph_Timestep(float dt);

// The kind's pool and its size (0 and null for kinds without one).
int32_t zNPCGlyph_TypeToList(en_npcglyph kind, NPCGlyph** out);
int32_t zNPCGlyph_TypeIsOpaque(en_npcglyph kind);
int32_t zNPCGlyph_TypeNeedsLightKit(en_npcglyph kind);

// The first free glyph of the kind, in use and hidden; null when none is.
NPCGlyph* GLYF_Acquire(en_npcglyph kind);

// Draws the glyphs of one pass (1 the opaque one).
void zNPCCommon_Glyphs_RenderAll(int32_t opaquePass);

#pragma once
// The game's particle commands (the player, the camera, clip volumes) and
// its way to find a scene emitter.
#include <cstdint>

struct xBase;
struct xParCmd;
struct xParEmitter;
struct xParGroup;

// The engine's commands and the game's eight.
void zParCmdInit();
// The scene's clip objects "PARTICLE_CLIP_1", "PARTICLE_CLIP_2", ... up to
// the first missing one (32 at most).
void zParCmdFindClipVolumes();
uint32_t zParCmdClipVolumeCount();

// The current scene's emitter of that asset id or name; null without a scene.
xParEmitter* zParEmitterFind(uint32_t id);
xParEmitter* zParEmitterFind(const char* name);

void xParCmdJet_Update(xParCmd* c, xParGroup* g, float dt);
void xParCmdPlayerCollision_Update(xParCmd* c, xParGroup* g, float dt);
void xParCmdCustom_Update(xParCmd* c, xParGroup* g, float dt);
void xParCmdKillDistance_Update(xParCmd* c, xParGroup* g, float dt);
void xParCmdApplyCamMat_Update(xParCmd* c, xParGroup* g, float dt);
void xParCmdClipVolumes_Update(xParCmd* c, xParGroup* g, float dt);
void xParCmdAnimalMagentism_Update(xParCmd* c, xParGroup* g, float dt);
void xParCmdDamagePlayer_Update(xParCmd* c, xParGroup* g, float dt);

#pragma once
// Sky domes: entities taken out of normal rendering and drawn first,
// centred on the camera.
#include <cstdint>

struct xEnt;

struct SkyDomeInfo {
    xEnt* ent;
    int32_t sortorder;
    int32_t lockY;  // non-zero: the dome follows the camera's height too
};

inline constexpr int kSkyDomeSlots = 8;
extern SkyDomeInfo sSkyList[kSkyDomeSlots];
extern int32_t sSkyCount;

void xSkyDome_Setup();
// Listed once, after every dome of a lower or equal sort order; it stops
// drawing itself, receiving shadows and colliding. A ninth dome is not taken.
void xSkyDome_AddEntity(xEnt* ent, int32_t sortorder, int32_t lockY);
void xSkyDome_Render();
void xSkyDome_EmptyRender(xEnt* ent);

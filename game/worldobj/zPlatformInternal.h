#pragma once
// What the platform's files share among themselves.

#include <cstdint>

struct zPlatform;

// A trembling shake along the camera's right axis, growing over the
// duration, with the tremble particles.
void zPlatform_Tremble(zPlatform* plat, float amplitude, float frequency, float duration);
// The breakaway's trembling when it starts to break (none without a delay).
void zPlatformTrembleOnBreak(zPlatform* plat);
// The breakaway particles as it falls.
void zPlatform_BreakawayFallFX(zPlatform* plat, float dt);

// The paddle's start orientation, kept within its orientations.
int32_t zPlatformPaddleStart(const zPlatform* plat);
// The paddle's orientations, kept within what its angle table holds.
int32_t zPlatformPaddleCount(const zPlatform* plat);
// One update of a paddle's turn or bump.
void zPlatformPaddleUpdate(zPlatform* plat, float dt);
// "Run" on a paddle: a direction, then an orientation or the bump-only flag.
void zPlatformPaddleRun(zPlatform* plat, const float* params);

struct xEntMotion;
// A move-point motion's speed grows by the delta, never below 0.
void xEntMPAccelerate(xEntMotion* motion, float delta);

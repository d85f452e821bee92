#pragma once
// Move points: the weighted graphs along which movers travel, optionally
// curved through a point.

struct xMovePoint;

// Forgets the curve through the point (its memory goes with the scene).
void xMovePointSplineDestroy(xMovePoint* m);

#pragma once
// Intersection walks over an atomic's triangles.
#include "sdk/rw/rp_clump.h"
#include "sdk/rw/world/rpcollis.h"

typedef RpCollisionTriangle* (*RpIntersectionCallBackAtomic)(RpIntersection* intersection, RpWorldSector* sector,
                                                              RpCollisionTriangle* triangle, RwReal distance,
                                                              void* data);

// Calls back for every triangle of the atomic (placed by its frame's world
// matrix) that the line, sphere or box meets, until the callback returns
// null; the sector is null and the index is the triangle's in its geometry.
// Returns the atomic, null for a missing argument or another kind of primitive.
RpAtomic* RpAtomicForAllIntersections(RpAtomic* atomic, RpIntersection* intersection,
                                      RpIntersectionCallBackAtomic callBack, void* data);

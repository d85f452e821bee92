#pragma once

#include <cstdint>

#include "engine/collision/xBox.h"
#include "engine/collision/xCollide.h"
#include "sdk/rw/world/rpcollis.h"

struct xModelInstance;

// A query sphere in a model's space and the record(s) it fills.
struct iModelSphere
{
    xVec3 center;
    float r;
    xCollis* coll;
};

// Queries against one model's triangles in its current world pose; the
// contacts' id is the triangle index.
uint32_t iSphereHitsModel3(const xSphere* s, const xModelInstance* model, xCollis* colls, uint8_t n, float unused);
uint32_t iRayHitsModel(const xRay3* r, const xModelInstance* model, xCollis* coll);
// Model-space bounds of the geometry; the world box only moves by the frame's position.
void iSphereForModel(xSphere* o, const xModelInstance* model);
void iBoxForModelLocal(xBox* o, const xModelInstance* model);
void iBoxForModel(xBox* o, const xModelInstance* model);

// Puts the model's world frame into its atomic's frame; returns the frame's
// scale (the length of its first row), 0 when the model cannot be queried.
float iModelCollideBegin(const xModelInstance* model);
void iModelCollideEnd(const xModelInstance* model);
// The triangle's corners in model space (animated positions when the model has them).
bool iModelTriangleCorners(const xModelInstance& model, uint32_t index, xVec3 corners[3]);

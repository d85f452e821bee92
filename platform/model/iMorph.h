#pragma once
// Morph-target mixing on the processor: vertex positions (and normals) of a
// model mixed from up to four quantised targets, then drawn.
//
// Target data is the asset's own: signed 16-bit values in big-endian order,
// x, y, z per vertex; the mixing routines read them in that order. Weights
// are signed 16-bit values in host order.
#include <cstdint>

#include "sdk/rw/rw.h"

// The user-data array of a geometry that caches its last mix.
inline constexpr const char* kMorphStateName = "MORPHSTATE";

// Gives the atomic's geometry its mixing cache (once).
void iMorphOptimize(RpAtomic* model, int withNormals);
// Mixes the targets by the weights, draws the atomic at `mat` with the mix,
// and puts the geometry back. Targets that are null or weighted 0 do not
// count; nothing left to mix draws the model as it is.
void iMorphRender(RpAtomic* model, RwMatrixTag* mat, short** targets, short* weights, unsigned int withNormals,
                  float scale);

// out[i] = value i of `in` x scale.
void FastS16unpack(float* out, short* in, int count, float scale);
// out[i] = scale x (w0 x t0[i] + w1 x t1[i]).
void FastS16weight2(float* out, short** in, short* weights, int count, float scale);
// The same over four targets; a null target counts as weight 0.
void FastS16weight4(float* out, short** in, short* weights, int count, float scale);

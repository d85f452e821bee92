#pragma once
// Batches of quads for the stand-in's own drawers: many small quads of one
// draw state sent at once instead of one call an attribute.
#include "sdk/gx/gx_types.h"

// A quad's corner: position, colour bytes, one coordinate pair.
struct GXQuadCorner {
    f32 x, y, z;
    u8 r, g, b, a;
    f32 s, t;
};

// Draws quads (four corners each, in turn around the quad) exactly as
// GXBegin(GX_QUADS, fmt, ...), then GXPosition3f32, GXColor4u8 and
// GXTexCoord2f32 for every corner, then GXEnd would: the current vertex
// description must be a direct position, colour 0 and one coordinate set.
void gxDrawQuadBatch(GXVtxFmt fmt, const GXQuadCorner* corners, u32 quads);
// Draws triangles (three corners each) exactly as GX_TRIANGLES with the
// same calls would.
void gxDrawTriangleBatch(GXVtxFmt fmt, const GXQuadCorner* corners, u32 triangles);
// Draws triangles exactly as GXBegin(GX_TRIANGLES, fmt, ...), then for each
// of the count indices every attribute of the current vertex description sent
// as that index (GXPosition1x16, GXNormal1x16 and so on), then GXEnd would. A
// vertex that comes again is transformed and lit once.
void gxDrawIndexedTriangles(GXVtxFmt fmt, const u16* indices, u32 count);

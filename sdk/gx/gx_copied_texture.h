#pragma once
// A frame-buffer copy into texture memory hands its texels to the decoded-
// texture cache: the copy's tasks decode each row of blocks they encode (and
// keep its bytes), so loading the texture next neither compares nor decodes
// them. Done for a texture drawn with after its last copy.
#include <cstddef>
#include <vector>

#include "sdk/gx/gx_types.h"

namespace gxi {

struct CopiedTexels {
    std::vector<u32> texels;  // decoded, rows of the copy's width
    std::vector<u8> source;   // the bytes they were decoded from
};

// Whether the cache holds the one-level texture of that memory, shape and
// format, loaded since its memory was last written or invalidated: only then
// is a copy's hand-off likely to be used (a texture copied but not drawn
// with would only cost it).
bool copiedTexelsWanted(const void* image, u32 width, u32 height, u32 format);
// Buffers for a copy of that many texels and bytes, free until handed over
// (no queued triangle samples them).
CopiedTexels& copiedTexelBuffers(size_t texels, size_t bytes);
// After the copy (nothing queued): the buffers become the cache's entry for
// the one-level texture of that memory, shape and format, used as it is when
// next loaded unless the cache is invalidated (or the object set up again
// over that memory) first.
void adoptCopiedTexels(const void* image, u32 width, u32 height, u32 format);

}  // namespace gxi

#pragma once
// Morph sequences: animations that move a model's vertices by mixing morph
// targets over time instead of moving bones.
//
// A sequence is an asset of big-endian words (the first is its marker and
// flags word); its bytes are not rewritten except for the set-up bit. Set-up
// resolves its models and target blocks once and keeps the result beside it.
#include <cstdint>

#include "sdk/rw/rw_types.h"

// The first word of a sequence: the marker "QSPM". It doubles as the flags
// word: its low bit is the names-follow flag (so sequences carry names), and
// set-up adds the top bit.
inline constexpr uint32_t XMORPHSEQ_MARKER = 0x5153504D;
inline constexpr uint32_t XMORPHSEQ_NAMES = 0x1;
inline constexpr uint32_t XMORPHSEQ_SETUP = 0x80000000;
// Target-block flag: normals follow each target's positions.
inline constexpr uint32_t XMORPHTARGET_NORMALS = 0x1;

// The sequence header as stored (big-endian words).
struct xMorphSeqFile
{
    uint32_t flags;
    uint32_t unused;
    uint32_t keyCount;
    uint32_t modelCount;
};

// Whether raw animation data is a morph sequence, set up or not: its first
// (big-endian) word is the marker once the set-up bit is masked off.
bool xMorphSeqIsSequence(const void* raw);

// What set-up may learn of a resolved asset: its size in bytes and its type
// code (each 0 when not known; what is not known is taken as it is).
typedef uint32_t (*xMorphAssetInfo)(unsigned int id, const void* data, uint32_t* type);

// One-time fix-up (a second call does nothing). Models and target blocks are
// resolved through `resolve`; sizes and types come from the asset service
// where it holds the data.
void xMorphSeqSetup(void* seq, void* (*resolve)(unsigned int id, char* name));
// The same for a sequence of `size` bytes whose resolved assets are
// described by `info`: a model word must name a "MODL" asset, a block word
// anything else.
void xMorphSeqSetup(void* seq, uint32_t size, void* (*resolve)(unsigned int id, char* name), xMorphAssetInfo info);
// The last key time.
float xMorphSeqDuration(xMorphSeqFile* seq);
// Draws the sequence's model at a time (clamped to the sequence).
void xMorphRender(xMorphSeqFile* seq, RwMatrixTag* mat, float time);

#pragma once
// Object assets are big-endian on the disc. Each is brought to host order in
// place exactly once, from the field description of its record type, and its
// lengths are checked before any object reads it.

#include <cstddef>
#include <cstdint>

// A run of `count` fields, each `width` bytes (1, 2 or 4).
struct xSwapField {
    uint8_t width;
    uint16_t count;
};

// Swaps the described fields at `data`; returns the bytes covered, or 0 (and
// swaps nothing) when they do not fit in `size`.
uint32_t xSwapRecord(void* data, uint32_t size, const xSwapField* fields, size_t nfields);

extern const xSwapField xBaseAssetFields[3];
extern const xSwapField xLinkAssetFields[2];

// A record type's own part: swaps what follows the (already swapped) header,
// clamping any list in it to the asset's bytes, and returns the offset of the
// links; 0 when the layout is not known here; -1 when the asset is too short.
typedef int32_t (*xObjAssetLayout)(uint8_t* data, uint32_t size);

// Brings one object asset of the given four-character type to host order
// (once, however often it is asked) and checks the header and link count
// against its size. Returns 0 when the asset must not be used.
int32_t xObjAssetPrepare(uint32_t type, void* data, uint32_t size);

// Gives one dynamic type (by the hash of its type name) the layout of its own
// part; a dynamic asset of a type without one gets only its header swapped.
void xObjAssetSetDynaLayout(uint32_t typeHash, xObjAssetLayout layout);

// Forgets which assets were prepared (for tests that reuse memory).
void xObjAssetForgetAll();

// The disco floor's asset ("DSCO"): its words in host order, then its
// offsets and counts checked against its size (a name that does not fit
// leaves no tiles, a state table that does not fit no states, states whose
// masks do not fit are cut off) and its state table swapped. 0x2C (where
// its links begin), or -1 when it is shorter than its fields.
int32_t xDiscoFloorAssetLayout(uint8_t* data, uint32_t size);

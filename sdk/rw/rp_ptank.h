#pragma once
// Particle tanks: an atomic holding up to a fixed number of quads, each a
// camera-facing sprite (position, colour, size) or a quad placed by a matrix,
// with two texture corners; locked for writing, drawn through its render
// callback with the tank's texture and blend modes.
#include "sdk/rw/rp_clump.h"
#include "sdk/rw/rp_geometry.h"

enum RpPTankDataFlags : RwUInt32 {
    rpPTANKDFLAGPOSITION = 0x00000001,
    rpPTANKDFLAGCOLOR = 0x00000002,
    rpPTANKDFLAGSIZE = 0x00000004,
    rpPTANKDFLAGMATRIX = 0x00000008,
    rpPTANKDFLAGVTX2TEXCOORDS = 0x00000080,
    rpPTANKDFLAGSTRUCTURE = 0x10000000,  // data kept as one record a particle
    rpPTANKDFLAGARRAY = 0x20000000,      // data kept as one array a field
};

enum RpPTankLockFlags : RwUInt32 { rpPTANKLOCKWRITE = 0x40000000, rpPTANKLOCKREAD = 0x80000000 };

// A locked field: its first particle's data and the bytes to the next one.
struct RpPTankLockStruct {
    RwUInt8* data;
    RwInt32 stride;
};

// A new tank of room for maxParticles (null for none, or unknown flags);
// destroyed by RpAtomicDestroy.
RpAtomic* RpPTankAtomicCreate(RwInt32 maxParticles, RwUInt32 dataFlags, RwUInt32 platFlags);
RwBool RpPTankAtomicIsTank(const RpAtomic* atomic);
RwInt32 RpPTankAtomicGetMaximumParticlesCount(const RpAtomic* atomic);
RwUInt32 RpPTankAtomicGetDataFormat(const RpAtomic* atomic);
// One field (one of the data flags) for writing; false when the tank has no
// such field.
RwBool RpPTankAtomicLock(RpAtomic* atomic, RpPTankLockStruct* dst, RwUInt32 field, RwUInt32 lockFlags);
RpAtomic* RpPTankAtomicUnlock(RpAtomic* atomic);
RwBool RpPTankAtomicIsLocked(const RpAtomic* atomic);
void RpPTankAtomicSetActiveParticlesCount(RpAtomic* atomic, RwInt32 count);
RwInt32 RpPTankAtomicGetActiveParticlesCount(const RpAtomic* atomic);
void RpPTankAtomicSetBlendModes(RpAtomic* atomic, RwUInt32 src, RwUInt32 dst);
void RpPTankAtomicGetBlendModes(const RpAtomic* atomic, RwUInt32* src, RwUInt32* dst);
void RpPTankAtomicSetVertexAlpha(RpAtomic* atomic, RwBool on);
// The tank's material; its texture is the caller's (no reference is taken).
RpMaterial* RpPTankAtomicGetMaterial(RpAtomic* atomic);
// Values used for every particle when the tank lacks that field.
void RpPTankAtomicSetConstantColor(RpAtomic* atomic, const RwRGBA* color);
void RpPTankAtomicSetConstantSize(RpAtomic* atomic, const RwV2d* size);
void RpPTankAtomicSetConstantVtx2TexCoords(RpAtomic* atomic, const RwTexCoords* corners);
// The number of tanks drawn since the start (for tests and counters).
RwUInt32 RpPTankDrawCount();

// Called by RpAtomicDestroy: forgets the tank data of an atomic.
void rpPTankAtomicForget(RpAtomic* atomic);

// Particle and debris assets over arbitrary bytes: a particle system's swap
// and command walk, then its init and a few frames of its commands over a
// group; an emitter's and its properties' swap and an emission; a fog's
// swap; a debris asset's reader. Every record kept must lie in the asset.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/fx/xFog.h"
#include "engine/memory/xMemMgr.h"
#include "engine/objects/xObjAsset.h"
#include "engine/particles/xPar.h"
#include "game/fx/zParCmd.h"
#include "game/fx/zShrapnel.h"

namespace {

// The first byte, modulo four, picks a system, an emitter with its properties, a fog or a debris
// asset. Systems and emitters are prepared in place and then run for a few frames on a group; fog
// and debris only pass their reader and a size check. Accepted records that reach past the asset,
// or a group above its limit, abort. Particle memory and the group registry are set up again for
// each input, before the heap mark is taken.
constexpr uint32_t kPARS = 0x50415253, kPARE = 0x50415245, kPARP = 0x50415250, kFOG = 0x464F4720;

// Writes the value high byte first, so 52 becomes 0, 0, 0, 52. The vector does not grow, so it
// must already hold at + 4 bytes.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8), b[at + 3] = uint8_t(v);
}

// The bytes come by value, so putting the selector in front leaves the caller's vector alone, and
// the callers' offsets count from the asset's start.
void writeSeed(const char* dir, const std::string& name, uint8_t selector, std::vector<uint8_t> bytes) {
    bytes.insert(bytes.begin(), selector);
    std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void runSystem(uint8_t* asset, uint32_t bytes) {
    if (!xObjAssetPrepare(kPARS, asset, bytes)) return;
    xParSysAsset* a = reinterpret_cast<xParSysAsset*>(asset);
    // cmdSize can be used as a number only after the prepare step. The 64-bit sum cannot wrap,
    // however large it is.
    if (32ull + a->cmdSize > bytes) std::abort();
    xParSys sys{};
    xParSysInit(&sys.base, a);
    for (uint32_t i = 0; i < sys.cmdCount; ++i) {
        // The commands point into the asset itself, so each record must start behind the 32-byte
        // header and end within cmdSize. In the system seed they start at 32, 52 and 60, and the
        // last ends at 84 = 32 + 52.
        const uint8_t* rec = reinterpret_cast<const uint8_t*>(sys.cmd[i].tasset);
        if (rec < asset + 32 || rec + xParCmdRecordSize(sys.cmd[i].tasset->type) > asset + 32 + a->cmdSize)
            std::abort();
    }
    if (!sys.group) return;
    for (int i = 0; i < 8; ++i) {
        xPar* p = xParGroupAddPar(sys.group);
        if (!p) break;
        // Lives run from 0.5 to 2.25, far above the 4/60 the updates add up to, so ageing alone
        // ends none of the particles.
        p->m_life = p->m_lifeTotal = 0.5f + 0.25f * float(i);
        p->m_vel = {0.1f * float(i), -0.2f, 0.05f};
    }
    for (int f = 0; f < 4; ++f) xParSysUpdate(&sys.base, nullptr, 1.0f / 60);
    xParSysExit(&sys);
}

void runEmitter(uint8_t* asset, uint32_t bytes) {
    // The first 84 bytes are the emitter, the rest its properties.
    if (bytes < 84) return;
    // 84 is a multiple of 4, so the properties keep the word alignment of the buffer.
    uint8_t* props = asset + 84;
    const uint32_t propBytes = bytes - 84;
    if (!xObjAssetPrepare(kPARE, asset, 84)) return;
    if (!xObjAssetPrepare(kPARP, props, propBytes)) return;
    // Built directly in host order, so it needs no prepare step.
    xParSysAsset sa{};
    sa.maxPar = 64;
    sa.renderFunc = 3;
    xParSys sys{};
    xParSysInit(&sys.base, &sa);
    // Filled by hand rather than by an init call, so the system must be initialised first: the
    // group is copied from it.
    xParEmitter e{};
    e.tasset = reinterpret_cast<xParEmitterAsset*>(asset);
    e.prop = reinterpret_cast<xParEmitterPropsAsset*>(props);
    e.par_sys = &sys;
    e.group = sys.group;
    e.emit_flags = e.tasset->emit_flags;
    e.rate_mode = static_cast<uint8_t>(xParInterpConvertInterpMode(&e.prop->rate));
    e.last_pos = {1e38f, 1e38f, 1e38f};
    for (int f = 0; f < 3; ++f) xParEmitterEmit(&e, 1.0f / 60);
    // 64 is the maxPar given above; no rate in the properties may push the group past it.
    if (sys.group && sys.group->m_num > 64) std::abort();
    xParSysExit(&sys);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xMemInit();
    xParMgrInit();
    zParCmdInit();
    const char* dir = std::getenv("FUZZ_WRITE_SEEDS");
    if (!dir) return 0;
    // A system of a move, a velocity step and a size curve.
    std::vector<uint8_t> sys(32 + 20 + 8 + 24, 0);
    put32(sys, 0, 0x51);
    sys[4] = 39;
    sys[20] = 1;
    sys[27] = 3;
    // The size of the three records together: 20 + 8 + 24.
    put32(sys, 28, 52);
    // Each record opens with its type: 0 at 32, 3 at 52 and 32 at 60.
    put32(sys, 32, 0);
    put32(sys, 52, 3);
    put32(sys, 60, 32);
    sys[64] = 1;
    writeSeed(dir, "system", 0, sys);
    // An emitter of a circle, with properties of a constant rate.
    std::vector<uint8_t> em(84 + 312, 0);
    em[4] = 38;
    em[8] = 1, em[9] = 2;
    put32(em, 16, 0x3F800000);  // radius 1
    put32(em, 84 + 12, 0x42C80000);  // rate 100
    put32(em, 84 + 16, 0x42C80000);
    put32(em, 84 + 32, 0x3F800000);  // life 1
    put32(em, 84 + 36, 0x3F800000);
    writeSeed(dir, "emitter", 1, em);
    std::vector<uint8_t> fog(36, 0);
    fog[4] = 36;
    writeSeed(dir, "fog", 2, fog);
    // Debris of a sound and a projectile.
    std::vector<uint8_t> shrp(12 + 76 + 144, 0);
    put32(shrp, 0, 2);
    put32(shrp, 12, 6);
    put32(shrp, 12 + 76, 4);
    writeSeed(dir, "debris", 3, shrp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    std::vector<uint32_t> words((size + 3) / 4 + 1);
    uint8_t* asset = reinterpret_cast<uint8_t*>(words.data());
    std::memcpy(asset, data + 1, size - 1);
    const uint32_t bytes = uint32_t(size - 1);
    xObjAssetForgetAll();
    xParMemInit();
    xParGroupRegisterInit();
    const int32_t mark = xMemPushBase();
    switch (data[0] % 4) {
    case 0: runSystem(asset, bytes); break;
    case 1: runEmitter(asset, bytes); break;
    case 2:
        // An accepted fog must hold at least the whole struct.
        if (xObjAssetPrepare(kFOG, asset, bytes) && bytes < sizeof(xFogAsset)) std::abort();
        break;
    case 3: {
        std::vector<zFragAsset> out;
        if (zShrapnel_ReadAsset(asset, bytes, nullptr, &out)) {
            // Adds up what the parsed records take in the file: the header and a fixed size by
            // type, where whatever is not a particle, projectile or lightning counts as a sound.
            // An accepted asset must be at least that long.
            uint64_t need = 12;
            for (const zFragAsset& d : out)
                need += d.type == eFragParticle ? kFragBytesParticle
                        : d.type == eFragProjectile ? kFragBytesProjectile
                        : d.type == eFragLightning ? kFragBytesLightning
                                                   : kFragBytesSound;
            if (need > bytes) std::abort();
        }
        break;
    }
    }
    xMemPopBase(mark);
    return 0;
}

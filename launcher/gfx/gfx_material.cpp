/*
 * Creates and releases the single material engine record that gpME points to. Initialisation fills
 * its texture matrices, a table of even steps and seven small glow textures made in the scratch
 * area. The native map heap must be set up beforehand, or the textures stay null. Reflection can
 * afterwards be pointed at the context's copy slot.
 */
#include <initializer_list>
#include "launcher/gfx/gfx_material.h"

#include <cstring>

#include "launcher/gfx/gfx_context.h"
#include "launcher/gfx/gfx_nativemap.h"
#include "launcher/memx.h"

// Null before initialisation, after release and when the allocation failed, so users test it
// first.
sMATERIALENGINE* gpME = nullptr;

void gc_sys_ME_Init(sMEMX* heap1, sMEMX* heap2) {
    gpME = static_cast<sMATERIALENGINE*>(memxAllocate(sizeof(sMATERIALENGINE), __FILE__, "me", __LINE__, heap1));
    if (gpME) meInit(heap1, heap2);
}

// Works on gpME, which must already point to a record. Its old contents are wiped without being
// released.
void meInit(sMEMX* heap1, sMEMX* heap2) {
    sMATERIALENGINE* me = gpME;
    std::memset(me, 0, sizeof *me);
    me->m_pHeap2 = heap2;
    me->m_pHeap1 = heap1;
    me->m_Token = 0;
    me->m_Byte = 255;
    // All five start as identity; matrices 1 and 2 are then partly overwritten.
    for (Mtx& m : me->m_Matrices) PSMTXIdentity(m);
    // Environment mapping: s = 0.5 x + 0.5, t = -0.5 y + 0.5, and its mirror.
    me->m_Matrices[1][0][0] = 0.5f, me->m_Matrices[1][0][3] = 0.5f;
    me->m_Matrices[1][1][1] = -0.5f, me->m_Matrices[1][1][3] = 0.5f, me->m_Matrices[1][2][2] = 0.0f;
    // The input (1, 1) maps to (1, 0) through matrix 1 and to (0, 1) through this one. The zero in
    // the third row drops z.
    me->m_Matrices[2][0][0] = -0.5f, me->m_Matrices[2][0][3] = 0.5f;
    me->m_Matrices[2][1][1] = 0.5f, me->m_Matrices[2][1][3] = 0.5f, me->m_Matrices[2][2][2] = 0.0f;
    for (int i = 0; i < 7; ++i) {
        me->m_Table[i] = float(i) / 6.0f;
        Def_GC_MAPSLOT& slot = me->m_Maps[i];
        slot.m_Width = slot.m_Height = 64;
        slot.m_pMap = gfxCreateNativeMap(0, 4096, 0);
        if (!slot.m_pMap) continue;
        u8* img = static_cast<u8*>(memxScratchLock(4096));
        if (img) {
            // A radial ramp per map, brighter for later maps.
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    const int dx = x - 32, dy = y - 32, d2 = dx * dx + dy * dy;
                    // The centre gives 255, the middle of an edge (d2 = 1024) 128 and the corner
                    // (d2 = 2048) 0. The next step scales by map, so the centre is 36 in the first
                    // and 255 in the last.
                    const int v = 255 - d2 * 255 / 2048;
                    img[y * 64 + x] = u8(v < 0 ? 0 : v * (i + 1) / 7);
                }
            gc_sys_WriteImage_A8(img, 64, 64, static_cast<u8*>(slot.m_pMap->m_pTexels));
            memxScratchUnlock(img);
        }
        GXInitTexObj(&slot.m_pMap->m_TexObj, slot.m_pMap->m_pTexels, 64, 64, GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    }
    me->m_Mirror = 0;
    me->m_pReflection = nullptr;
}

void gc_sys_ME_Free() {
    if (!gpME) return;
    void* p = gpME;
    // The heap pointer lives in the record itself, so it has to be read before the record is
    // released.
    memxFree(p, gpME->m_pHeap1);
    gpME = nullptr;
}

void meUseRealReflection(int on) {
    if (!gpME) return;
    gpME->m_pReflection = (on && pGCContext) ? &pGCContext->m_CopySlot : nullptr;
    gpME->m_ReflectionWord = 0;
}

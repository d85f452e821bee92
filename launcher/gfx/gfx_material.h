#pragma once
// The material engine record: the draw-synchronisation token, the mirror
// flag the cull mode keeps, and lighting and reflection state.
#include "launcher/gfx/gfx_types.h"

struct sMATERIALENGINE {
    sMEMX* m_pHeap2;
    sMEMX* m_pHeap1;
    u16 m_Token;
    u8 m_Byte;
    Mtx m_Matrices[5];
    Def_GC_MAPSLOT m_Maps[7];
    float m_Table[7];
    u32 m_Mirror;
    Def_GC_MAPSLOT* m_pReflection;
    u32 m_ReflectionWord;
};

extern sMATERIALENGINE* gpME;

void gc_sys_ME_Init(sMEMX* heap1, sMEMX* heap2);
void meInit(sMEMX* heap1, sMEMX* heap2);
void gc_sys_ME_Free();
void meUseRealReflection(int on);

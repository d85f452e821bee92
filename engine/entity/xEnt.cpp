#include "engine/entity/xEnt.h"

void xEntShow(xEnt* ent) { ent->flags |= XENT_VISIBLE; }
void xEntHide(xEnt* ent) { ent->flags &= static_cast<uint8_t>(~XENT_VISIBLE); }
void xEntEnable(xEnt* ent) { xBaseEnable(&ent->base); }
uint32_t xEntIsVisible(const xEnt* ent) { return (ent->flags & (XENT_VISIBLE | XENT_CUTSCENE_HIDDEN)) == XENT_VISIBLE; }

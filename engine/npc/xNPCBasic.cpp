#include "engine/npc/xNPCBasic.h"

void xNPCBasic::Save(xSerial*) const {}

void xNPCBasic::Load(xSerial*) {}

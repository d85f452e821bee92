#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/entity/xEnt.h"

struct _zPendulum {
    xEnt ent;
};

void zPendulum_Init(void* object, void* asset);

class xSerial;
void zPendulum_Save(_zPendulum* o, xSerial* s);
void zPendulum_Load(_zPendulum* o, xSerial* s);
struct xScene;
void zPendulum_Setup(_zPendulum* pend, xScene* sc);
void zPendulum_Reset(_zPendulum* pend, xScene* sc);

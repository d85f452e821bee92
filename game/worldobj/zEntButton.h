#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/entity/xEnt.h"

struct _zEntButton {
    xEnt ent;
};

void zEntButton_Init(void* object, void* asset);

// The shared button pulse, once per frame unless paused.
void zEntButton_SceneUpdate(float dt);

// A presser (one bit per kind) pushes the button, or rests on it this frame.
void zEntButton_Press(xEnt* button, uint32_t presser);
void zEntButton_Hold(xEnt* button, uint32_t presser);
class xSerial;
void zEntButton_Save(_zEntButton* o, xSerial* s);
void zEntButton_Load(_zEntButton* o, xSerial* s);
struct xScene;
void zEntButton_Setup(_zEntButton* button, xScene* sc);
void zEntButton_Reset(_zEntButton* button, xScene* sc);

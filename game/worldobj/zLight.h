#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/objects/xBase.h"

struct _zLight {
    xBase base;
};

void zLightInit(void* object, void* asset);

struct xVolume;
// Makes the volume the light partition volume; null clears it.
void zLightSetVolume(xVolume* vol);

struct xScene;
void zLightUpdate(xBase* obj, xScene* sc, float dt);

void zLightResolveLinks();

// The environment-local lights join the world's lights for the level's
// drawing, and leave it again.
void zLightAddLocalEnv();
void zLightRemoveLocalEnv();

struct xEnt;
// Gives the entity a shadow record (once, at its model's position plus
// (0, 1, 0)) and sets the shadow light from it.
void zLightAddLocal(xEnt* ent);

class xSerial;
void zLightSave(_zLight* o, xSerial* s);
void zLightLoad(_zLight* o, xSerial* s);
// Destroys every light object's light.
void zLightDestroyAll();
// The light objects over the scene's environment, once its world is loaded.
struct xEnv;
void zLightResetAll(xEnv* env);

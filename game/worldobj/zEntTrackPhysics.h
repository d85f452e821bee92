#pragma once
// Scene-created object; so far it only carries its base record.

void zEntTrackPhysics_Init(void* object, void* asset);

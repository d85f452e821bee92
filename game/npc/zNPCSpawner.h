#pragma once
// The NPC spawners.

// No spawner exists until the spawners are built.
void zNPCSpawner_Startup();
void zNPCSpawner_Shutdown();
void zNPCSpawner_ScenePrepare();
void zNPCSpawner_SceneFinish();

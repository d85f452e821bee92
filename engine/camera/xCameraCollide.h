#pragma once
// Camera collision: a small sphere swept from just above the target to the
// camera, against the world and the entities that block the player.

struct xCamera;
struct xEnt;
struct xQCData;
struct xRay3;
struct xScene;

// Pulls the camera in front of what the sweep hit, no nearer than
// XCAM_COLLIS_MIN_DIST to the sweep's start.
void xCameraCollide(xCamera* cam);
// The grid walk's test of one entity against the sweep (data).
void SweptSphereHitsCameraEnt(xScene* sc, xRay3* ray, xQCData* qcd, xEnt* ent, void* data);

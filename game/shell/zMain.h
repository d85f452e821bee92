#pragma once
// The program's start-up.

// Run after every heap push and pop; the scene's memory check does nothing.
void zMainMemLvlChkCB();
// Clears all of globals.
void zMainInitGlobals();

struct xIniFile;
// Reads the camera tuning keys into the camera globals.
void zMainParseINIGlobals(xIniFile* ini);

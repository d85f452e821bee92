#pragma once
// Animation lists ("ALST" assets): simple entities' tables of an idle state
// and numbered stop and loop states.

// Forgets the tables (the memory goes with the scene).
void zAnimListExit();

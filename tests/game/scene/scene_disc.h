#pragma once
// Builds the fixture scene's package with the tools and enters and leaves
// the scene over it.

#include <string>

namespace scenedisc {

// Writes the disc folder `name` with the scene "TST1" built from
// fixture_scene.txt, and makes it the disc.
void BuildFixtureDisc(const std::string& name);

void RemoveFixtureDisc(const std::string& name);

void EnterScene(const char* sceneId);
void LeaveScene();

}  // namespace scenedisc

#pragma once
// Builds the fixture scene's package with the tools and enters and leaves
// the scene over it.

#include <cstdint>
#include <string>

namespace scenedisc {

// Writes the disc folder `name` with the scene "TST1" built from
// fixture_scene.txt, and makes it the disc. With a companion version, the
// scene also gets a companion package of that client version holding the
// counter "COMP_C".
void BuildFixtureDisc(const std::string& name, uint32_t companionVersion = 0);

void RemoveFixtureDisc(const std::string& name);

void EnterScene(const char* sceneId);
void LeaveScene();

}  // namespace scenedisc

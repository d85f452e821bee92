#pragma once
// Builds the fixture scene's package with the tools and enters and leaves
// the scene over it.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/pkg_writer.h"

namespace scenedisc {

// Writes the disc folder `name` with the scene "TST1" built from
// fixture_scene.txt, and makes it the disc. With a companion version, the
// scene also gets a companion package of that client version holding the
// counter "COMP_C".
void BuildFixtureDisc(const std::string& name, uint32_t companionVersion = 0);

void RemoveFixtureDisc(const std::string& name);

// Writes the disc folder `name` with one scene: the objects of the scene
// description `text` (objwrite's lines) and the extra assets, packed without
// the package tools' checks (so a test can make what they refuse), and makes
// it the disc.
void BuildSceneDisc(const std::string& name, const char* sceneId, const std::string& text,
                    const std::vector<pkgtool::AssetSpec>& extra = {});

void EnterScene(const char* sceneId);
void LeaveScene();

}  // namespace scenedisc

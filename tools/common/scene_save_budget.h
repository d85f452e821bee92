#pragma once
// Counts the bits a scene's persistent objects need in the scene's saved
// state, from the package's object assets and the game's own tables, so the
// package tools can refuse a scene whose state would not fit its block.

#include "tools/common/pkg_writer.h"

#include <cstdint>
#include <string>

namespace pkgtool {

struct SaveBudget {
    uint32_t bits = 0;     // the scene client's bits: its header and every persistent object
    uint32_t objects = 0;  // persistent objects that save something
};

// Adds the package's persistent objects to the budget (a scene's main and
// companion packages add into one); starts from the client's header bits.
void AddSceneSaveBits(const PackageSpec& spec, SaveBudget* budget);
SaveBudget SceneSaveBits(const PackageSpec& spec);

// The bits a scene's saved state holds.
uint32_t SceneSaveLimitBits();

// "" when the budget fits, else why not.
std::string CheckSceneSaveBits(const SaveBudget& budget);

}  // namespace pkgtool

#pragma once
// Text descriptions of animations and animation tables for animbuild
// (docs/animation-assets.md).

#include <string>

#include "tools/common/anim_writer.h"

namespace animwrite {

// On failure false with error "line N: why".
bool ParseSkb(const std::string& text, SkbAnim* out, std::string* error);
bool ParseAtbl(const std::string& text, Atbl* out, std::string* error);

}  // namespace animwrite

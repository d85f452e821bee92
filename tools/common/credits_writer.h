#pragma once
// Writes a credits asset ("CRDT") from its text description:
//   credits TOTAL_SECONDS
//   section START_HEIGHT END_HEIGHT FADE_IN_START FADE_IN_END FADE_OUT_START FADE_OUT_END
//   text KIND FONT GAP RRGGBBAA WIDTH HEIGHT BOX_W BOX_H [RRGGBBAA WIDTH HEIGHT BOX_W BOX_H]
//   picture TEXTURE LEFT TOP WIDTH HEIGHT
//   entry PRESET START END TEXT [TEXT]
// "text" and "picture" add a preset to the section above them (KIND 0 centred,
// 1 two columns left, 2 right, 3 towards the middle; font sizes in pixels of a
// 640 x 480 screen, boxes in screen units), "entry" a line shown from START to
// END seconds with the section's preset of that number. Texts write spaces as
// "\s"; "-" is no text. '#' starts a comment.
#include <cstdint>
#include <string>
#include <vector>

namespace toolcredits {

// The asset's bytes; false with "line N: reason" in `why`.
bool WriteCredits(const std::string& description, std::vector<uint8_t>* out, std::string* why);

}  // namespace toolcredits

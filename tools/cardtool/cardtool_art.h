// Texture-palette files holding the save files' banner and icon frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArtTexture {
    uint16_t width, height;
    std::vector<uint8_t> texels;  // RGB5A3, two bytes each
};

std::vector<uint8_t> writeTexturePalette(const std::vector<ArtTexture>& textures);
// Our own banner (96 x 32) and eight icon frames (32 x 32).
ArtTexture makeBanner();
std::vector<ArtTexture> makeIcons();
// Writes WXGCIcon.tpl and WXGCBanner.tpl into a folder; false on a write error.
bool writeArtFiles(const std::string& dir, std::string& why);

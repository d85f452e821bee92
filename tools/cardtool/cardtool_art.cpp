/*
 * Draws the banner and the spinning icon frames in code and packs them into texture-palette files.
 * The drawing functions fill ArtTexture buffers texel by texel, writeTexturePalette lays such
 * buffers out behind big-endian headers, and writeArtFiles joins the two and puts the results in a
 * folder.
 */
#include "tools/cardtool/cardtool_art.h"
#include "tools/common/tool_files.h"

#include "platform/memcard/iSaveGame.h"

#include <algorithm>
#include <cmath>

namespace {

// Most significant byte first, whatever the host's order: 5 becomes 00 00 00 05. The buffer must
// already reach at + 4.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// An opaque RGB5A3 texel from 5-bit channels.
uint16_t opaque(unsigned r, unsigned g, unsigned b) { return uint16_t(0x8000 | (r & 31) << 10 | (g & 31) << 5 | (b & 31)); }

void setTexel(ArtTexture& t, int x, int y, uint16_t v) {
    size_t at = (size_t(y) * t.width + size_t(x)) * 2;
    t.texels[at] = uint8_t(v >> 8);
    t.texels[at + 1] = uint8_t(v);
}

}  // namespace

// The file is a 12-byte header, an 8-byte table entry for each texture, a 12-byte image header for
// each, then all texels in the same order. For the banner alone the image header is at 20, the
// texels start at 32 and the file is 32 + 6144 = 6176 bytes.
std::vector<uint8_t> writeTexturePalette(const std::vector<ArtTexture>& textures) {
    const size_t n = textures.size();
    const size_t table = 12, headers = table + 8 * n;
    size_t size = headers + 12 * n;
    for (const ArtTexture& t : textures) size += t.texels.size();
    std::vector<uint8_t> out(size, 0);
    put32(out, 0, ISG_TPL_MAGIC);
    put32(out, 4, uint32_t(n));
    put32(out, 8, uint32_t(table));
    size_t image = headers + 12 * n;
    for (size_t i = 0; i < n; ++i) {
        const ArtTexture& t = textures[i];
        size_t head = headers + 12 * i;
        put32(out, table + 8 * i, uint32_t(head));
        put32(out, table + 8 * i + 4, 0);
        out[head] = uint8_t(t.height >> 8), out[head + 1] = uint8_t(t.height);
        out[head + 2] = uint8_t(t.width >> 8), out[head + 3] = uint8_t(t.width);
        put32(out, head + 4, 5);  // RGB5A3
        put32(out, head + 8, uint32_t(image));
        std::copy(t.texels.begin(), t.texels.end(), out.begin() + long(image));
        image += t.texels.size();
    }
    return out;
}

ArtTexture makeBanner() {
    ArtTexture t{96, 32, std::vector<uint8_t>(96 * 32 * 2)};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 96; ++x) {
            // A band five rows thick around a sine curve; at x = 0 it covers rows 14 to 18.
            bool wave = std::abs(y - 16 - int(8 * std::sin(x * 0.13))) < 3;
            setTexel(t, x, y, wave ? opaque(31, 28, 8) : opaque(2, 6 + y / 4, 14 + y / 3));
        }
    return t;
}

std::vector<ArtTexture> makeIcons() {
    std::vector<ArtTexture> frames;
    for (int f = 0; f < ISG_ICON_FRAMES; ++f) {
        ArtTexture t{32, 32, std::vector<uint8_t>(32 * 32 * 2)};
        // Each frame turns the pattern by a further eighth of a circle.
        double angle = f * 3.14159265 / 4;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // 15.5 is the middle of texels 0 to 31, so the disc is centred between the two
                // middle ones.
                double dx = x - 15.5, dy = y - 15.5;
                double r = std::sqrt(dx * dx + dy * dy);
                double a = std::atan2(dy, dx) - angle;
                // sin(2a) passes zero every quarter turn, which gives four arms.
                bool spoke = std::fabs(std::sin(a * 2)) < 0.3;
                uint16_t v = r > 15 ? opaque(0, 0, 0) : spoke ? opaque(31, 31, 31) : opaque(6, 18, 30);
                setTexel(t, x, y, v);
            }
        frames.push_back(std::move(t));
    }
    return frames;
}

bool writeArtFiles(const std::string& dir, std::string& why) {
    // Both files are built in memory before the folder is prepared.
    const std::pair<const char*, std::vector<uint8_t>> files[] = {
        {"/WXGCIcon.tpl", writeTexturePalette(makeIcons())},
        {"/WXGCBanner.tpl", writeTexturePalette({makeBanner()})},
    };
    if (!toolfiles::PrepareOutputDir(dir, &why)) return false;
    for (const auto& [name, bytes] : files)
        if (!toolfiles::WriteOutput(dir + name, bytes, &why)) return false;
    return true;
}

/*
 * Shared helpers: a table-driven checksum, tag-to-text conversion and random choice with optional
 * weights. The checksum table is built once, on first need, by xUtilStartup or by either checksum
 * call, so a checksum also works without a start. The caller carries the running checksum from one
 * update to the next, which lets data be fed in pieces. The random helpers draw from xurand, and
 * xUtil_wtadjust rescales weights to a wanted total.
 */
#include "engine/util/xUtil.h"

#include <cmath>

#include "engine/math/xMath.h"

namespace {
int g_xutilinit = 0;
bool g_crc_needinit = true;
uint32_t g_crc32_table[256];

void build_crc_table()
{
    for (uint32_t i = 0; i < 256; ++i)
    {
        // The byte sits in the top bits because the register shifts left. For entry 1 the set bit
        // reaches bit 31 only at the eighth step, so the entry is 0x04C11DB7 itself.
        uint32_t c = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x80000000u) != 0 ? (c << 1) ^ 0x04C11DB7u : c << 1;
        g_crc32_table[i] = c;
    }
    g_crc_needinit = false;
}

void ensure_crc_table()
{
    if (g_crc_needinit)
        build_crc_table();
}

constexpr int kTagModes = 7;
char g_tagText[kTagModes][10];

char printable(uint32_t byte)
{
    return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
}

void write_tag(char* out, uint32_t tag, bool lowFirst)
{
    for (int i = 0; i < 4; ++i)
    {
        // Tag 0x41424344 gives "ABCD" high byte first and "DCBA" low byte first.
        int shift = lowFirst ? 8 * i : 24 - 8 * i;
        out[i] = printable((tag >> shift) & 0xFF);
    }
}
} // namespace

int xUtilStartup()
{
    if (g_xutilinit++ == 0)
        ensure_crc_table();
    return g_xutilinit;
}

int xUtilShutdown()
{
    return --g_xutilinit;
}

uint32_t xUtil_crc_init()
{
    ensure_crc_table();
    return 0xFFFFFFFFu;
}

uint32_t xUtil_crc_update(uint32_t crc, const char* data, int length)
{
    ensure_crc_table();
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    for (int i = 0; i < length; ++i)
        crc = (crc << 8) ^ g_crc32_table[(crc >> 24) ^ p[i]];
    return crc;
}

char* xUtil_idtag2string(uint32_t tag, int mode)
{
    if (mode < 0 || mode >= kTagModes)
        mode = 0;
    char* out = g_tagText[mode];
    if (mode == 6)
    {
        write_tag(out, tag, false);
        out[4] = '/';
        write_tag(out + 5, tag, true);
        out[9] = 0;
        return out;
    }
    write_tag(out, tag, mode == 4 || mode == 5);
    out[4] = 0;
    return out;
}

int xUtil_yesno(float probability)
{
    if (probability == 0.0f)
        return 0;
    if (probability == 1.0f)
        return 1;
    return xurand() <= probability ? 1 : 0;
}

int xUtil_choose_index(int count, const float* weights)
{
    if (count < 1)
        return 0;
    const float r = xurand();
    int index = 0;
    if (!weights) {
        index = static_cast<int>(r * static_cast<float>(count));
    } else {
        float sum = 0.0f;
        for (int i = 0; i < count; ++i) {
            // The weights are used as they stand. With {0.25, 0.75} a draw of 0.6 misses 0 to 0.25
            // and falls in 0.25 to 1, giving index 1.
            if (r >= sum && r <= sum + weights[i]) {
                index = i;
                break;
            }
            sum += weights[i];
        }
    }
    // Without weights a draw of exactly 1 gives count, which is brought back to the last index.
    return index < 0 ? 0 : index >= count ? count - 1 : index;
}

void xUtil_wtadjust(float* weights, int count, float total)
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        weights[i] = std::fabs(weights[i]);
        sum += weights[i];
    }
    // All-zero weights have no proportions to keep; leave them rather than divide by 0.
    if (count <= 0 || sum == 0.0f)
        return;
    float scale = total / sum;
    for (int i = 0; i < count; ++i)
        weights[i] *= scale;
}

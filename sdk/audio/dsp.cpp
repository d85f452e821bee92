/*
 * Converts the 96-byte sound header between its big-endian bytes and the host struct. Values are
 * built byte by byte with shifts, so neither the host's byte order nor the buffer's alignment
 * matters. Reader and writer repeat the same offsets, so a layout change has to be made in both.
 */
#include "sdk/audio/dsp.h"

namespace {
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
// Storing into a byte keeps the low eight bits of each shift: 0x12345678 is written as 12 34 56
// 78.
void put32(uint8_t* p, uint32_t v) { p[0] = v >> 24; p[1] = v >> 16; p[2] = v >> 8; p[3] = v; }
void put16(uint8_t* p, uint16_t v) { p[0] = v >> 8; p[1] = v & 0xFF; }
}  // namespace

void DSPReadHeader(const uint8_t* p, DSPADPCM* h) {
    h->num_samples = be32(p + 0);
    h->num_adpcm_nibbles = be32(p + 4);
    h->sample_rate = be32(p + 8);
    h->loop_flag = be16(p + 12);
    h->format = be16(p + 14);
    h->sa = be32(p + 16);
    h->ea = be32(p + 20);
    h->ca = be32(p + 24);
    // The cast restores the sign, so 0xFFFF reads as -1. Sixteen entries fill bytes 28 to 59.
    for (int i = 0; i < 16; ++i) h->coef[i] = static_cast<int16_t>(be16(p + 28 + i * 2));
    h->gain = be16(p + 60);
    h->ps = be16(p + 62);
    h->yn1 = static_cast<int16_t>(be16(p + 64));
    h->yn2 = static_cast<int16_t>(be16(p + 66));
    h->lps = be16(p + 68);
    h->lyn1 = static_cast<int16_t>(be16(p + 70));
    h->lyn2 = static_cast<int16_t>(be16(p + 72));
    // Eleven padding words from offset 74 end exactly at byte 96.
    for (int i = 0; i < 11; ++i) h->pad[i] = be16(p + 74 + i * 2);
}

void DSPWriteHeader(const DSPADPCM& h, uint8_t* p) {
    put32(p + 0, h.num_samples);
    put32(p + 4, h.num_adpcm_nibbles);
    put32(p + 8, h.sample_rate);
    put16(p + 12, h.loop_flag);
    put16(p + 14, h.format);
    put32(p + 16, h.sa);
    put32(p + 20, h.ea);
    put32(p + 24, h.ca);
    for (int i = 0; i < 16; ++i) put16(p + 28 + i * 2, static_cast<uint16_t>(h.coef[i]));
    put16(p + 60, h.gain);
    put16(p + 62, h.ps);
    put16(p + 64, static_cast<uint16_t>(h.yn1));
    put16(p + 66, static_cast<uint16_t>(h.yn2));
    put16(p + 68, h.lps);
    put16(p + 70, static_cast<uint16_t>(h.lyn1));
    put16(p + 72, static_cast<uint16_t>(h.lyn2));
    for (int i = 0; i < 11; ++i) put16(p + 74 + i * 2, h.pad[i]);
}

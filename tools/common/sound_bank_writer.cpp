/*
 * Encodes each sound to ADPCM and lays out one info table plus a separate data asset for every
 * sound that is not external. The sounds are first put in order of kind, because the table stores
 * only a count per kind and the entries must follow in that same order. Name hashes tie a table
 * entry to its data asset.
 */
#include "tools/common/sound_bank_writer.h"

#include "engine/util/xString.h"

namespace {
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    // Most significant byte first: i = 0 shifts by 24, i = 3 by 0.
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}
}  // namespace

SoundBank buildSoundBank(const std::vector<SoundSource>& sounds) {
    SoundBank bank;
    uint32_t counts[3] = {0, 0, 0};
    std::vector<const SoundSource*> ordered;
    // One pass per kind keeps the given order within a kind; counts is indexed by the enum's
    // value, so SoundKind's order matters here.
    for (SoundKind kind : {SoundKind::Sample, SoundKind::Stream, SoundKind::External})
        for (const SoundSource& s : sounds)
            if (s.kind == kind) {
                ordered.push_back(&s);
                ++counts[int(kind)];
            }
    // A 16-byte header and 100 bytes per entry, so three sounds take 316 bytes. Bytes 4 to 7 are
    // not written later and stay zero.
    bank.soundInfo.assign(16 + 100 * ordered.size(), 0);
    put32(bank.soundInfo, 0, counts[0]);
    put32(bank.soundInfo, 8, counts[1]);
    put32(bank.soundInfo, 12, counts[2]);
    size_t at = 16;
    for (const SoundSource* s : ordered) {
        EncodedSound enc = encodeAdpcm(s->samples.data(), s->samples.size(), s->sampleRate, s->loop);
        const uint32_t id = xStrHash(s->name.c_str());
        DSPWriteHeader(enc.header, bank.soundInfo.data() + at);
        // The id fills the last four bytes of the 100-byte entry, after the DSP header.
        put32(bank.soundInfo, at + 96, id);
        at += 100;
        // An external sound is still encoded, since its table entry needs the header, but its
        // encoded bytes are dropped.
        if (s->kind == SoundKind::External) continue;
        const uint32_t type = s->kind == SoundKind::Sample ? 0x534E4420u : 0x534E4453u;
        bank.data.push_back({s->name, id, type, std::move(enc.data)});
    }
    return bank;
}

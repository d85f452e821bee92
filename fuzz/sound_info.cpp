// The sound-info reader over arbitrary bytes: the asset comes from the disc.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/sound/iSndInternal.h"
#include "tools/common/sound_bank_writer.h"

// Parses raw bytes into an iSndGroup and aborts when the group contradicts itself. The parser's
// verdict is not looked at, so the checks must hold for refused input as well. With
// FUZZ_WRITE_SEEDS set, the initializer first writes three banks' sound info: one sample, one
// sound of each kind, and no sounds.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* dir = std::getenv("FUZZ_WRITE_SEEDS");
    if (!dir) return 0;
    SoundSource beep{"BEEP", SoundKind::Sample, 22050, std::vector<int16_t>(300, 4000), false};
    SoundSource music{"MUSIC", SoundKind::Stream, 32000, std::vector<int16_t>(500, -900), true};
    SoundSource cut{"CUT", SoundKind::External, 32000, std::vector<int16_t>(50, 10), false};
    const std::vector<uint8_t> seeds[] = {buildSoundBank({beep}).soundInfo,
                                          buildSoundBank({beep, music, cut}).soundInfo,
                                          buildSoundBank({}).soundInfo};
    int n = 0;
    for (const auto& s : seeds)
        std::ofstream(std::string(dir) + "/seed" + std::to_string(n++), std::ios::binary)
            .write(reinterpret_cast<const char*>(s.data()), std::streamsize(s.size()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    iSndGroup group;
    iSndParseSoundInfo(data, static_cast<uint32_t>(size), &group);
    // Later code may count on this: a listed entry has samples and a nonzero ID.
    for (const iSndEntry& e : group.entries)
        if (e.header.num_samples == 0 || e.assetID == 0) std::abort();
    // The cast makes the sum size_t, so the three counts cannot wrap in a narrower type.
    if (group.entries.size() != size_t(group.samples) + group.streams + group.externals) std::abort();
    return 0;
}

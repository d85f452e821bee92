#pragma once
// Builds a package's sounds: the "SNDI" sound-info asset and one data asset
// per sample or stream, from 16-bit samples.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/adpcm_encoder.h"

enum class SoundKind { Sample, Stream, External };

struct SoundSource {
    std::string name;  // the data asset's name; its hash is the sound's id
    SoundKind kind = SoundKind::Sample;
    uint32_t sampleRate = 32000;
    std::vector<int16_t> samples;
    bool loop = false;
};

struct SoundBank {
    std::vector<uint8_t> soundInfo;  // the "SNDI" asset
    struct Data {
        std::string name;
        uint32_t id;
        uint32_t type;  // "SND " for samples, "SNDS" for streams
        std::vector<uint8_t> bytes;
    };
    std::vector<Data> data;  // samples and streams; external sounds have none
};

// Entries come out samples first, then streams, then external sounds, each
// in the order given.
SoundBank buildSoundBank(const std::vector<SoundSource>& sounds);

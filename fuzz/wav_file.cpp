// The tools' WAV reader over arbitrary bytes: sound files come from modders.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/common/wav_reader.h"

// Checks that readWav returns no more samples than the file has bytes, and that a refusal explains
// itself. Seeds hold the same five samples, extremes included, once for each listed sample format.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* dir = std::getenv("FUZZ_WRITE_SEEDS");
    if (!dir) return 0;
    const std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32768};
    int n = 0;
    for (WavForm form : {WavForm::Pcm8, WavForm::Pcm16, WavForm::Pcm24, WavForm::Pcm32, WavForm::Float32,
                         WavForm::Extensible16, WavForm::Extensible24, WavForm::ExtensibleFloat32}) {
        // The last argument runs 1, 2, 3, 1, 2 and so on, so neighbouring formats differ in it as
        // well.
        const std::vector<uint8_t> s = writeWav(samples, 22050, form, uint16_t(1 + n % 3));
        std::ofstream(std::string(dir) + "/seed" + std::to_string(n++), std::ios::binary)
            .write(reinterpret_cast<const char*>(s.data()), std::streamsize(s.size()));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WavSound sound;
    std::string error;
    const bool ok = readWav(std::vector<uint8_t>(data, data + size), &sound, &error);
    // A frame takes at least one byte of the file.
    if (ok && sound.samples.size() > size) std::abort();
    // Callers can show the error text whenever the reader refuses.
    if (!ok && error.empty()) std::abort();
    return 0;
}

/*
 * Builds sounds from small WAV files made on the spot, then checks the result with the code that
 * consumes it: the engine's sound info parser and the pkgbuild tool. The remaining tests stay in
 * memory, passing the output of writeWav to readWav, either whole or with single header bytes
 * changed to make a form that must be refused. The tool tests write their WAV files and
 * descriptions before the tool starts and keep to a folder each.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/util/xString.h"
#include "platform/sound/iSndInternal.h"
#include "tools/common/wav_reader.h"

namespace {
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty vector, so a missing output shows up as a wrong
// size.
std::vector<uint8_t> slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// The stream is a temporary, closed at the end of the statement, so the bytes are on file before a
// tool is started.
void spit(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Returns the raw status from system(), which callers here only compare with 0.
int run(const std::string& cmd) { return std::system((cmd + " 2>/dev/null").c_str()); }
}  // namespace

TEST(SndBuild, WritesSoundInfoDataAndPackageLines) {
    const fs::path dir = fs::path(TEST_BUILD_DIR) / "sndbuild_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // 1400 samples fill exactly 100 frames of 14 samples, which makes the encoded size checked
    // below a round 800 bytes.
    std::vector<int16_t> beep(1400, 3000), music(7000, -2000);
    spit(dir / "beep.wav", writeWav(beep, 22050));
    spit(dir / "music.wav", writeWav(music, 32000));
    std::ofstream(dir / "sounds.txt") << "# test sounds\n"
                                         "stream MUSIC music.wav loop\n"
                                         "sample BEEP beep.wav\n"
                                         "external CUT beep.wav\n";
    const std::string tool = std::string(TEST_TOOLS_DIR) + "/sndbuild ";
    ASSERT_EQ(run(tool + (dir / "sounds.txt").string() + " " + (dir / "out").string() + " TESTSNDI"), 0);

    std::vector<uint8_t> info = slurp(dir / "out/TESTSNDI.sndi");
    iSndGroup g;
    iSndParseSoundInfo(info.data(), uint32_t(info.size()), &g);
    ASSERT_EQ(g.entries.size(), 3u);
    EXPECT_EQ(g.samples, 1u);
    EXPECT_EQ(g.streams, 1u);
    EXPECT_EQ(g.externals, 1u);
    // The description lists MUSIC first, but the sample comes out ahead of the stream: entries are
    // grouped by kind, not kept in source order.
    EXPECT_EQ(g.entries[0].assetID, xStrHash("BEEP"));
    EXPECT_EQ(g.entries[0].header.sample_rate, 22050u);
    EXPECT_EQ(g.entries[0].header.num_samples, 1400u);
    EXPECT_EQ(g.entries[1].assetID, xStrHash("MUSIC"));
    EXPECT_EQ(g.entries[1].header.loop_flag, 1u);
    EXPECT_EQ(slurp(dir / "out/BEEP.snd").size(), 800u);  // 100 frames of 8 bytes
    // An external sound gets an entry in the sound info but no data file of its own.
    EXPECT_FALSE(fs::exists(dir / "out/CUT.snd"));

    // The lines it writes pack as they are.
    std::ofstream(dir / "out/pkg.txt") << std::ifstream(dir / "out/sounds.pkg").rdbuf();
    const std::string pkgbuild = std::string(TEST_TOOLS_DIR) + "/pkgbuild ";
    EXPECT_EQ(run(pkgbuild + (dir / "out/pkg.txt").string() + " " + (dir / "out/T.QAV").string()), 0);
}

TEST(SndBuild, RefusesBadInput) {
    const fs::path dir = fs::path(TEST_BUILD_DIR) / "sndbuild_bad";
    fs::create_directories(dir);
    std::vector<uint8_t> cut = writeWav(std::vector<int16_t>(100, 1), 32000);
    // Leaves the 44-byte header and 6 bytes of data, 3 samples, while the header still promises
    // 100.
    cut.resize(50);
    spit(dir / "cut.wav", cut);
    std::ofstream(dir / "a.txt") << "sample X cut.wav\n";
    std::ofstream(dir / "b.txt") << "noise X cut.wav\n";
    std::ofstream(dir / "c.txt") << "sample X missing.wav\n";
    const std::string tool = std::string(TEST_TOOLS_DIR) + "/sndbuild ";
    // Each description has one fault: a cut WAV, an unknown keyword, a missing WAV.
    for (const char* m : {"a.txt", "b.txt", "c.txt"})
        EXPECT_NE(run(tool + (dir / m).string() + " " + (dir / "out").string() + " S"), 0) << m;
}

TEST(WavReader, ReadsPcmAndRefusesTheRest) {
    WavSound s;
    std::string error;
    ASSERT_TRUE(readWav(writeWav({1, -2, 300}, 11025), &s, &error));
    EXPECT_EQ(s.sampleRate, 11025u);
    EXPECT_EQ(s.samples, (std::vector<int16_t>{1, -2, 300}));
    std::vector<uint8_t> bad = writeWav({1, 2}, 8000);
    // Byte 20 is the low byte of the format tag, where 1 is PCM and 3 is float; the sample width
    // stays at 16 bits.
    bad[20] = 3;  // float samples
    EXPECT_FALSE(readWav(bad, &s, &error));
    bad = writeWav({1, 2}, 8000);
    // Two samples take 4 bytes, but the low byte of the size now claims 255.
    bad[40] = 0xFF;  // data size past the end
    EXPECT_FALSE(readWav(bad, &s, &error));
    EXPECT_FALSE(readWav({'R', 'I', 'F', 'F'}, &s, &error));
}

// Every WAV form a sound may come in reads to the same samples.
TEST(WavReader, EveryFormReadsToTheSameSamples) {
    // Multiples of 256 survive the 8-bit form too.
    const std::vector<int16_t> samples = {0, 256, -256, 32512, -32768, 12800, -7680};
    // The channel count does not change the expected result: even the six-channel file must give
    // one value per frame, the same seven samples as the mono forms.
    const struct {
        const char* what;
        WavForm form;
        uint16_t channels;
    } cases[] = {
        {"PCM 8", WavForm::Pcm8, 1},          {"PCM 16", WavForm::Pcm16, 1},
        {"PCM 24", WavForm::Pcm24, 1},        {"PCM 32", WavForm::Pcm32, 1},
        {"float 32", WavForm::Float32, 1},    {"extensible 16", WavForm::Extensible16, 1},
        {"extensible 24", WavForm::Extensible24, 1}, {"extensible float", WavForm::ExtensibleFloat32, 1},
        {"PCM 16 stereo", WavForm::Pcm16, 2}, {"PCM 24 stereo", WavForm::Pcm24, 2},
        {"float 32 stereo", WavForm::Float32, 2}, {"extensible 24, six channels", WavForm::Extensible24, 6},
    };
    for (const auto& c : cases) {
        WavSound s;
        std::string error;
        ASSERT_TRUE(readWav(writeWav(samples, 44100, c.form, c.channels), &s, &error)) << c.what << ": " << error;
        EXPECT_EQ(s.sampleRate, 44100u) << c.what;
        EXPECT_EQ(s.samples, samples) << c.what;
    }
    // Finer steps than 8 bits hold read exactly in the wider forms.
    const std::vector<int16_t> fine = {1, -1, 32767, -32767, 1234};
    // A step of 1 would vanish in 8 bits, as 1/256 of a level. A 32-bit float has 24 bits of
    // precision, enough for any 16-bit sample.
    for (WavForm form : {WavForm::Pcm24, WavForm::Pcm32, WavForm::Float32, WavForm::ExtensibleFloat32}) {
        WavSound s;
        std::string error;
        ASSERT_TRUE(readWav(writeWav(fine, 8000, form), &s, &error)) << error;
        EXPECT_EQ(s.samples, fine);
    }
}

TEST(WavReader, RefusesFormsItDoesNotRead) {
    WavSound s;
    std::string error;
    std::vector<uint8_t> b = writeWav({1, 2}, 8000, WavForm::Extensible16);
    // The GUID starts at byte 44 with the two-byte format code, which is left saying PCM. The
    // reader must therefore compare the rest of the GUID too, not just the code.
    b[50] = 0x55;  // sub-format GUID changed: not PCM or float
    EXPECT_FALSE(readWav(b, &s, &error));
    EXPECT_EQ(error, "extensible sub-format is neither PCM nor float");
    b = writeWav({1, 2}, 8000, WavForm::Float32);
    // Byte 34 is the low byte of the bits per sample; the format tag still says float, so the
    // width alone must cause the refusal.
    b[34] = 64;  // 64-bit float
    EXPECT_FALSE(readWav(b, &s, &error));
    EXPECT_EQ(error, "only PCM of 8, 16, 24 or 32 bits and 32-bit float are read");
    b = writeWav({1, 2}, 8000, WavForm::Pcm16);
    b[34] = 12;  // 12-bit PCM
    EXPECT_FALSE(readWav(b, &s, &error));
}

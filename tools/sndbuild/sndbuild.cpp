// sndbuild MANIFEST OUTDIR SNDINAME
//
// Turns WAV files into a package's sounds: OUTDIR/SNDINAME.sndi (the "SNDI"
// asset), OUTDIR/NAME.snd for every sample and stream, and OUTDIR/sounds.pkg,
// the pkgbuild asset lines that pack them. Manifest lines:
//   sample NAME FILE.wav [loop]
//   stream NAME FILE.wav [loop]
//   external NAME FILE.wav
// Paths are relative to the manifest's folder; '#' starts a comment.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/common/sound_bank_writer.h"
#include "tools/common/wav_reader.h"

namespace {
bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: sndbuild MANIFEST OUTDIR SNDINAME\n");
        return 2;
    }
    const std::filesystem::path manifest = argv[1], outDir = argv[2];
    const std::string sndiName = argv[3];
    std::ifstream in(manifest);
    if (!in) {
        std::fprintf(stderr, "sndbuild: cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<SoundSource> sounds;
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream fields(line);
        std::string kind, name, file, option;
        if (!(fields >> kind)) continue;
        fields >> name >> file >> option;
        SoundSource s;
        s.name = name;
        if (kind == "sample")
            s.kind = SoundKind::Sample;
        else if (kind == "stream")
            s.kind = SoundKind::Stream;
        else if (kind == "external")
            s.kind = SoundKind::External;
        else {
            std::fprintf(stderr, "sndbuild: line %d: unknown kind '%s'\n", lineNo, kind.c_str());
            return 1;
        }
        if (name.empty() || file.empty() || (!option.empty() && option != "loop")) {
            std::fprintf(stderr, "sndbuild: line %d: expected KIND NAME FILE [loop]\n", lineNo);
            return 1;
        }
        s.loop = option == "loop";
        WavSound wav;
        std::string error;
        if (!readWavFile((manifest.parent_path() / file).string(), &wav, &error)) {
            std::fprintf(stderr, "sndbuild: line %d: %s: %s\n", lineNo, file.c_str(), error.c_str());
            return 1;
        }
        if (wav.samples.empty()) {
            std::fprintf(stderr, "sndbuild: line %d: %s holds no samples\n", lineNo, file.c_str());
            return 1;
        }
        s.sampleRate = wav.sampleRate;
        s.samples = std::move(wav.samples);
        sounds.push_back(std::move(s));
    }
    std::filesystem::create_directories(outDir);
    SoundBank bank = buildSoundBank(sounds);
    bool ok = writeFile(outDir / (sndiName + ".sndi"), bank.soundInfo);
    std::ostringstream pkg;
    pkg << "asset " << sndiName << " SNDI " << sndiName << ".sndi SNDTOC\n";
    for (const SoundBank::Data& d : bank.data) {
        ok = ok && writeFile(outDir / (d.name + ".snd"), d.bytes);
        pkg << "asset " << d.name << (d.type == 0x534E4420u ? " SND " : " SNDS ") << d.name << ".snd SRAM 32\n";
    }
    std::ofstream(outDir / "sounds.pkg") << pkg.str();
    if (!ok) {
        std::fprintf(stderr, "sndbuild: cannot write into %s\n", argv[2]);
        return 1;
    }
    return 0;
}

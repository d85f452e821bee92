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
#include <sstream>

#include "sdk/host/option_parser.h"
#include "tools/common/sound_bank_writer.h"
#include "tools/common/tool_files.h"
#include "tools/common/wav_reader.h"

// Reads a sound manifest line by line, loads each WAV file it names, and turns the collected
// sounds into one info file, separate data files and the package lines for them. The work falls
// into two halves: first everything is read and checked into a list of sources, then the bank is
// built from the whole list and written. A bad line or WAV file therefore ends the run before the
// output folder is prepared. Usage errors, among them an unfit SNDINAME, return 2 where this code
// sets the status itself; other failures return 1.
int main(int argc, char** argv) {
    OptionParser options("sndbuild", "MANIFEST OUTDIR SNDINAME",
                         "Turns the WAV files a sound manifest names into OUTDIR/SNDINAME.sndi, OUTDIR/NAME.snd\n"
                         "for every sample and stream, and OUTDIR/sounds.pkg, the pkgbuild lines that pack them\n"
                         "(docs/sound-format.md). Manifest lines: sample|stream NAME FILE.wav [loop],\n"
                         "external NAME FILE.wav. WAV files: PCM of 8, 16, 24 or 32 bits, 32-bit float,\n"
                         "plain or extensible; channels are mixed to one.");
    if (int status = options.parse(argc, argv, 3, 3); status >= 0) return status;
    const std::filesystem::path manifest = options.arguments()[0];
    const std::string outDir = options.arguments()[1], sndiName = options.arguments()[2];
    std::string text, error;
    // SNDINAME becomes part of an output path and a word in sounds.pkg, so it is checked before
    // any file is read.
    if (!toolfiles::SafeFileName(sndiName, &error)) {
        std::fprintf(stderr, "sndbuild: SNDINAME: %s\n", error.c_str());
        return 2;
    }
    if (!toolfiles::ReadDescription(manifest.string(), &text, &error)) {
        std::fprintf(stderr, "sndbuild: %s\n", error.c_str());
        return 1;
    }
    std::vector<SoundSource> sounds;
    std::istringstream in(text);
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        // Everything from the first '#' is cut, even in the middle of a word, so no name or path
        // in a manifest can contain that character.
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream fields(line);
        std::string kind, name, file, option, extra;
        // Empty lines and lines holding just a comment yield no word and are skipped, but they
        // still count, so the reported line numbers match the file.
        if (!(fields >> kind)) continue;
        // Words that are missing leave their strings empty, and `extra` catches a fifth word; the
        // check below relies on both. Because words end at spaces, a file name with a space is
        // taken for two words.
        fields >> name >> file >> option >> extra;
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
        if (name.empty() || file.empty() || (!option.empty() && option != "loop") || !extra.empty()) {
            std::fprintf(stderr, "sndbuild: line %d: expected KIND NAME FILE [loop]\n", lineNo);
            return 1;
        }
        // The name names the sound's file in the output folder.
        if (!toolfiles::SafeFileName(name, &error)) {
            std::fprintf(stderr, "sndbuild: line %d: sound %s\n", lineNo, error.c_str());
            return 1;
        }
        s.loop = option == "loop";
        WavSound wav;
        // Joining with an absolute path replaces the left side, so an absolute FILE is used as it
        // stands and a relative one starts from the manifest's folder.
        if (!readWavFile((manifest.parent_path() / file).string(), &wav, &error)) {
            std::fprintf(stderr, "sndbuild: line %d: %s: %s\n", lineNo, file.c_str(), error.c_str());
            return 1;
        }
        if (wav.samples.empty()) {
            std::fprintf(stderr, "sndbuild: line %d: %s holds no samples\n", lineNo, file.c_str());
            return 1;
        }
        s.sampleRate = wav.sampleRate;
        // The samples are moved rather than copied, so wav.samples must not be used after this
        // line; the emptiness test has to stay above it.
        s.samples = std::move(wav.samples);
        sounds.push_back(std::move(s));
    }
    if (!toolfiles::PrepareOutputDir(outDir, &error)) {
        std::fprintf(stderr, "sndbuild: %s\n", error.c_str());
        return 1;
    }
    SoundBank bank = buildSoundBank(sounds);
    std::ostringstream pkg;
    // This line stands in sounds.pkg even when the manifest names no sounds.
    pkg << "asset " << sndiName << " SNDI " << sndiName << ".sndi SNDTOC\n";
    bool ok = toolfiles::WriteOutput(outDir + "/" + sndiName + ".sndi", bank.soundInfo, &error);
    for (const SoundBank::Data& d : bank.data) {
        // Once a write has failed, `ok` stops all later ones, so `error` still holds the first
        // reason when it is printed below.
        ok = ok && toolfiles::WriteOutput(outDir + "/" + d.name + ".snd", d.bytes, &error);
        // The type chooses the asset's kind in the package line: this one value gives SND, any
        // other gives SNDS. Lines are still gathered after a failed write, but sounds.pkg is then
        // not written.
        pkg << "asset " << d.name << (d.type == 0x534E4420u ? " SND " : " SNDS ") << d.name << ".snd SRAM 32\n";
    }
    // The package lines go out last, so they are written only after all the files they name.
    ok = ok && toolfiles::WriteOutput(outDir + "/sounds.pkg", pkg.str(), &error);
    if (!ok) {
        std::fprintf(stderr, "sndbuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

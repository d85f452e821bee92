/*
 * Builds jaw and curve assets from a line-based description and lists them as manifest lines.
 * ParseTracks reads the text in one pass: a curve is complete on its own line, while a jaw gathers
 * the track lines below it and is turned into bytes at the end. Both byte layouts come from the
 * writers at the top, which can also be called directly with ready samples. Nothing reaches the
 * caller's list until the whole text has been read without error.
 */
#include "tools/common/track_writer.h"

#include "tools/common/objasset_writer.h"
#include "tools/common/text_lines.h"
#include "tools/common/text_values.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace trackwrite {

// Writes two passes over the same tracks: first a 12-byte entry for each, then the sample blocks
// the entries point to.
std::vector<uint8_t> jawAsset(const std::vector<JawTrack>& tracks) {
    objwrite::Bytes out;
    out.u32(uint32_t(tracks.size()));
    uint32_t offset = 0;
    for (const JawTrack& t : tracks) {
        out.u32(t.soundId).u32(offset).u32(0);
        // Offsets count from the start of the first block, not of the asset. A block is a 4-byte
        // length plus samples, rounded up to 4: five samples make 9, so the next track starts 12
        // further on.
        offset += (4 + uint32_t(t.samples.size()) + 3) & ~3u;
    }
    for (const JawTrack& t : tracks) {
        out.u32(uint32_t(t.samples.size()));
        for (uint8_t s : t.samples) out.u8(s);
        // Must pad to the same size the offsets assumed. With five samples it adds zeros for pad =
        // 5, 6 and 7, ending at 12 bytes.
        for (size_t pad = t.samples.size(); pad % 4; ++pad) out.u8(0);
    }
    return out.data();
}

std::vector<uint8_t> curveAsset(uint32_t mode, float interval, const std::vector<float>& samples) {
    objwrite::Bytes out;
    // A header of five words, 20 bytes, with the first and last left zero; the samples follow it.
    out.u32(0).u32(mode).f32(interval).u32(uint32_t(samples.size())).u32(0);
    for (float s : samples) out.f32(s);
    return out.data();
}

std::string TrackAsset::fileName() const { return name + (type == "JAW" ? ".jaw" : ".crv"); }

namespace {
using tooltext::IdOf;
using tooltext::Integer;
using tooltext::Real;
using tooltext::SafeName;
}  // namespace

bool ParseTracks(const std::string& text, std::vector<TrackAsset>* out, std::string* error) {
    // Holds a jaw's tracks until the end, because its asset starts with the track count and
    // offsets, which are not known while lines are still coming in.
    struct Pending {
        TrackAsset asset;
        std::vector<JawTrack> tracks;
    };
    std::vector<Pending> assets;
    tooltext::TokenLines lines(text);
    std::vector<std::string> tok;
    auto fail = [&](const std::string& why) { return lines.Fail(error, why); };
    // Names are compared across both kinds, so a jaw and a curve cannot share one even though
    // their files would differ.
    auto named = [&](const std::string& name) {
        for (const Pending& p : assets)
            if (p.asset.name == name) return true;
        return false;
    };
    while (lines.Next(&tok)) {
        const std::string& kind = tok[0];
        if (kind == "jaw") {
            if (tok.size() != 2) return fail("jaw needs NAME");
            if (!SafeName(tok[1])) return fail("bad name '" + tok[1] + "'");
            if (named(tok[1])) return fail("'" + tok[1] + "' is named twice");
            Pending p;
            p.asset.name = tok[1];
            p.asset.type = "JAW";
            assets.push_back(std::move(p));
        } else if (kind == "track") {
            // A track belongs to the asset named last, so a curve line ends the jaw before it. A
            // jaw without any tracks is accepted.
            if (assets.empty() || assets.back().asset.type != "JAW") return fail("track outside a jaw");
            if (tok.size() < 2) return fail("track needs SOUND [SAMPLE...]");
            JawTrack t;
            t.soundId = IdOf(tok[1]);
            for (size_t i = 2; i < tok.size(); ++i) {
                long long v = 0;
                // The range check here is what makes the narrowing to one byte below lossless.
                if (!Integer(tok[i], 0, 255, &v)) return fail("bad sample '" + tok[i] + "' (0 to 255)");
                t.samples.push_back(uint8_t(v));
            }
            if (t.samples.size() > 65535) return fail("more than 65535 samples");
            assets.back().tracks.push_back(std::move(t));
        } else if (kind == "curve") {
            if (tok.size() < 5) return fail("curve needs NAME MODE INTERVAL SAMPLE...");
            if (!SafeName(tok[1])) return fail("bad name '" + tok[1] + "'");
            if (named(tok[1])) return fail("'" + tok[1] + "' is named twice");
            uint32_t mode = 0;
            if (tok[2] == "clamp")
                mode = 0;
            else if (tok[2] == "repeat")
                mode = 1;
            else if (tok[2] == "pingpong")
                mode = 2;
            else
                return fail("bad mode '" + tok[2] + "' (clamp, repeat or pingpong)");
            float interval = 0;
            // Zero and negative intervals are refused along with words that are no number.
            if (!Real(tok[3], &interval) || interval <= 0) return fail("bad interval '" + tok[3] + "'");
            std::vector<float> samples;
            for (size_t i = 4; i < tok.size(); ++i) {
                float v = 0;
                if (!Real(tok[i], &v)) return fail("bad sample '" + tok[i] + "'");
                samples.push_back(v);
            }
            Pending p;
            p.asset.name = tok[1];
            p.asset.type = "CRV";
            p.asset.bytes = curveAsset(mode, interval, samples);
            assets.push_back(std::move(p));
        } else {
            return fail("cannot read '" + kind + "' line");
        }
    }
    // Reached only when every line was good; on failure the caller's list keeps what it held.
    out->clear();
    for (Pending& p : assets) {
        if (p.asset.type == "JAW") p.asset.bytes = jawAsset(p.tracks);
        out->push_back(std::move(p.asset));
    }
    return true;
}

std::string ManifestLines(const std::vector<TrackAsset>& assets, const std::string& layer) {
    std::string text;
    // A curve "a" on layer "L" becomes "asset a CRV a.crv L 4". The words are joined by blanks and
    // not quoted, so a layer with a blank in it would split into two.
    for (const TrackAsset& a : assets) text += "asset " + a.name + " " + a.type + " " + a.fileName() + " " + layer + " 4\n";
    return text;
}

}  // namespace trackwrite

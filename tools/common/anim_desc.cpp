/*
 * Reads the line-based text forms of key-frame animations and animation tables into the structures
 * that skbAnimation and atblAsset turn into bytes. Both parsers clear their output first and stop
 * at the first bad statement, leaving what was read so far in the output. ParseSkb gathers keys
 * per bone and applies the skeleton only after the last line. ParseAtbl checks indices against
 * what it has already read, so raws must come before the files that use them, files before their
 * states, and states before their effects and sounds.
 */
#include "tools/common/anim_desc.h"

#include <cmath>
#include <cstdlib>

#include "tools/common/objasset_writer.h"
#include "tools/common/rw_character.h"
#include "tools/common/text_lines.h"
#include "tools/common/text_values.h"

namespace animwrite {
namespace {

using tooltext::IdOf;
using tooltext::Real;
using tooltext::Reals;

bool number(const std::string& s, uint32_t* v) { return tooltext::Integer32(s, 0, 0xFFFFFFFFLL, v); }

}  // namespace

bool ParseSkb(const std::string& text, SkbAnim* out, std::string* error) {
    *out = {};
    tooltext::TokenLines lines(text);
    std::vector<std::string> tok;
    auto fail = [&](const std::string& why) { return lines.Fail(error, why); };
    // With the test character's skeleton, each bone's bind offset from its
    // parent is added to its keys' translations, and bones without keys hold
    // their bind pose.
    std::vector<rwshapes::CharacterBone> skeleton;
    while (lines.Next(&tok)) {
        const std::string key = tok[0];  // the line may grow below
        uint32_t v = 0;
        if (key == "skeleton") {
            uint32_t bones = rwshapes::kCharacterFigureBones;
            if (tok.size() < 2 || tok.size() > 3 || tok[1] != "character") return fail("skeleton needs 'character' [BONES]");
            if (tok.size() == 3 && (!number(tok[2], &bones) || bones < 1 || bones > 60))
                return fail("the character has 1 to 60 bones");
            // Only keys block this statement: flags may come earlier, and a second skeleton line
            // before the first key replaces the first one.
            if (!out->bones.empty()) return fail("skeleton comes before the keys");
            skeleton = rwshapes::characterSkeleton(int(bones));
            continue;
        }
        if (key == "flags") {
            if (tok.size() != 2 || !number(tok[1], &v)) return fail("flags needs one number");
            out->flags = v;
            continue;
        }
        if (key != "key" && key != "turn") return fail("unknown statement '" + key + "'");
        // key BONE TIME QX QY QZ QW TX TY TZ
        // turn BONE TIME AXISX AXISY AXISZ DEGREES TX TY TZ
        // The translation may be left out: it is then 0.
        if (tok.size() == 7) tok.insert(tok.end(), {"0", "0", "0"});
        if (tok.size() != 10) return fail(key + " needs BONE TIME, four numbers and an optional translation");
        // The same limit as the 65 bones skbAnimation accepts.
        if (!number(tok[1], &v) || v >= 65) return fail("bone numbers run from 0 to 64");
        BoneKey k;
        float f[7];
        if (!Real(tok[2], &k.time) || !Reals(tok, 3, 7, f)) return fail("bad number");
        if (key == "key") {
            // The quaternion is taken as written and is not normalised here.
            for (int i = 0; i < 4; ++i) k.quat[i] = f[i];
        } else {
            const float len = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
            // Written as a negation so that a length that is not a number is refused as well as
            // zero.
            if (!(len > 0)) return fail("turn needs an axis");
            // Dividing by 360 instead of 180 gives the half angle a quaternion needs, and dividing
            // the sine by len normalises the axis. Axis 0 0 2 with 90 degrees has len 2 and s
            // about 0.3536, so z and w both come to about 0.7071.
            const float half = f[3] * 3.14159265358979f / 360.0f, s = std::sin(half) / len;
            k.quat[0] = f[0] * s;
            k.quat[1] = f[1] * s;
            k.quat[2] = f[2] * s;
            k.quat[3] = std::cos(half);
        }
        for (int i = 0; i < 3; ++i) k.tran[i] = f[4 + i];
        // A first key for bone 4 makes five lists, four of them empty. Without a skeleton, lists
        // still empty at the end pass here but make skbAnimation fail. Keys are stored in the
        // order of the lines; it is also skbAnimation that insists on rising times.
        if (out->bones.size() <= v) out->bones.resize(v + 1);
        out->bones[v].push_back(k);
    }
    if (!skeleton.empty()) {
        if (out->bones.size() > skeleton.size()) return fail("a key names a bone past the skeleton's");
        // Finds the earliest key time over the whole animation, or 0 if there are no keys. Bones
        // without keys get their single key at that time, so filling them in adds no further time
        // to the animation. A description with only a skeleton line thus becomes a still bind
        // pose.
        float first = 0;
        bool any = false;
        for (const std::vector<BoneKey>& keys : out->bones)
            for (const BoneKey& k : keys)
                if (!any || k.time < first) first = k.time, any = true;
        out->bones.resize(skeleton.size());
        for (size_t b = 0; b < skeleton.size(); ++b) {
            // The new key has no rotation and no translation; the loop below then adds the bind
            // offset, as it does for written keys.
            if (out->bones[b].empty()) out->bones[b].push_back(BoneKey{first});
            const RwV3d o = rwshapes::characterBoneOrigin(skeleton, int(b));
            // The root is its own reference, so its offset is 0 and its translations stay as
            // written. A bone at height 5 whose parent is at height 3 gets 2 added to its y.
            const RwV3d p = b ? rwshapes::characterBoneOrigin(skeleton, skeleton[b].parent) : o;
            for (BoneKey& k : out->bones[b]) {
                k.tran[0] += o.x - p.x;
                k.tran[1] += o.y - p.y;
                k.tran[2] += o.z - p.z;
            }
        }
    }
    if (out->bones.empty()) return fail("no keys");
    return true;
}

bool ParseAtbl(const std::string& text, Atbl* out, std::string* error) {
    *out = {};
    tooltext::TokenLines lines(text);
    std::vector<std::string> tok;
    auto fail = [&](const std::string& why) { return lines.Fail(error, why); };
    while (lines.Next(&tok)) {
        // A reference is enough here, because this parser does not change tok before the next line
        // is read.
        const std::string& key = tok[0];
        uint32_t v = 0;
        if (key == "builder") {
            if (tok.size() != 2) return fail("builder needs a slot number or a builder name");
            // A word that reads as a number is taken as a slot, so a builder name made only of
            // digits cannot be given by name.
            out->selector = number(tok[1], &v) ? v : objwrite::nameId(tok[1]);
        } else if (key == "raw") {
            if (tok.size() != 2) return fail("raw needs an asset name");
            out->raws.push_back(IdOf(tok[1]));
        } else if (key == "file") {
            // file FLAGS DURATION OFFSET COLUMNS ROWS RAW...
            AtblFile f;
            if (tok.size() < 7) return fail("file needs FLAGS DURATION OFFSET COLUMNS ROWS and its raws");
            uint32_t cols = 0, rows = 0;
            // An empty grid is refused, and the limit of 255 a side keeps both counts within their
            // 16-bit fields.
            if (!number(tok[1], &f.flags) || !Real(tok[2], &f.duration) || !Real(tok[3], &f.timeOffset) ||
                !number(tok[4], &cols) || !number(tok[5], &rows) || cols == 0 || rows == 0 || cols > 255 ||
                rows > 255)
                return fail("bad file field");
            f.columns = uint16_t(cols);
            f.rows = uint16_t(rows);
            // Six words come before the raws, so a grid of 2 columns and 3 rows needs exactly 12
            // words.
            if (tok.size() != 6 + size_t(cols) * rows) return fail("file needs one raw a grid cell");
            for (size_t i = 6; i < tok.size(); ++i) {
                if (!number(tok[i], &v) || v >= out->raws.size()) return fail("raw index out of range");
                f.raws.push_back(v);
            }
            out->files.push_back(f);
        } else if (key == "state") {
            // state NAME FILE SPEED [SUBID SUBCOUNT]
            AtblState s;
            if (tok.size() != 4 && tok.size() != 6) return fail("state needs NAME FILE SPEED [SUBID SUBCOUNT]");
            s.id = IdOf(tok[1]);
            if (!number(tok[2], &s.file) || s.file >= out->files.size()) return fail("file index out of range");
            if (!Real(tok[3], &s.speed)) return fail("bad speed");
            // The sub-state's id and count come together or not at all; without them both stay 0.
            if (tok.size() == 6) {
                s.subId = IdOf(tok[4]);
                if (!number(tok[5], &s.subCount)) return fail("bad sub-state count");
            }
            out->states.push_back(s);
        } else if (key == "effect" || key == "sound") {
            if (out->states.empty()) return fail(key + " before any state");
            AtblEffect e;
            if (tok.size() < 4 || !Real(tok[1], &e.start) || !Real(tok[2], &e.end) || !number(tok[3], &e.flags))
                return fail(key + " needs START END FLAGS");
            if (key == "effect") {
                // effect START END FLAGS [WORD...]
                for (size_t i = 4; i < tok.size(); ++i) {
                    if (!number(tok[i], &v)) return fail("bad user data word");
                    e.words.push_back(v);
                }
            } else {
                // sound START END FLAGS SOUND VOL PITCH PRIORITY SNDFLAGS RADIUS
                float vol, pitch, radius;
                uint32_t priority, flags;
                if (tok.size() != 10 || !Real(tok[5], &vol) || !Real(tok[6], &pitch) || !number(tok[7], &priority) ||
                    !number(tok[8], &flags) || !Real(tok[9], &radius))
                    return fail("sound needs START END FLAGS SOUND VOL PITCH PRIORITY SNDFLAGS RADIUS");
                e.type = 1;
                e.words = soundEffectWords(IdOf(tok[4]), vol, pitch, priority, flags, radius);
            }
            // Effects and sounds belong to the state line last read, in the order in which they
            // are written.
            out->states.back().effects.push_back(e);
        } else {
            return fail("unknown statement '" + key + "'");
        }
    }
    // An empty table is accepted, whereas ParseSkb insists on at least one bone.
    return true;
}

}  // namespace animwrite

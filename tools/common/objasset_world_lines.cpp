/*
 * Turns the words of world lines, already split into tokens, into field structs and lists.
 * Optional settings go through keyValue, which separates KEY from VALUE, and then through a
 * conversion; a word that is refused ends the parse and is named in why. Fields whose keys do not
 * appear keep what the caller put there, so the caller's defaults stand. Results are stored while
 * the parse goes on, so after a false return the output can hold a mix of old and new values.
 */
#include "tools/common/objasset_world_lines.h"

#include "tools/common/objasset_values.h"
#include "engine/util/xString.h"

#include <cstring>

namespace objwrite {
namespace {

bool keyValue(const std::string& word, std::string* key, std::string* value) {
    // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c". Without '=' the
    // outputs stay untouched, and callers decide whether such a word is an error.
    const size_t eq = word.find('=');
    if (eq == std::string::npos) return false;
    *key = word.substr(0, eq);
    *value = word.substr(eq + 1);
    return true;
}

// Returns false so that a parser can set the reason and leave in one statement.
bool bad(std::string* why, const std::string& word) {
    *why = "bad field '" + word + "'";
    return false;
}

// number() takes negative words as their 32-bit pattern, so "-1" arrives as 4294967295 and fails
// the limit here instead of being narrowed to a valid-looking byte.
bool small(const std::string& s, uint32_t max, uint32_t* v) { return number(s, v) && *v <= max; }

// An axis by letter or number.
bool axis(const std::string& s, uint8_t* out) {
    // The position in the table is the stored value, so "y" and "1" both give 1; the order of the
    // names must not change.
    static const char* const names[] = {"x", "y", "z"};
    for (uint8_t i = 0; i < 3; ++i)
        if (s == names[i] || s == std::to_string(i)) {
            *out = i;
            return true;
        }
    return false;
}

bool mechKind(const std::string& s, uint8_t* out) {
    // As with axis(), the table position is the stored value: "slide_rot" and "2" both give 2. A
    // new name needs the loop bound raised as well.
    static const char* const names[] = {"slide", "rot", "slide_rot", "slide_then_rot", "rot_then_slide"};
    for (uint8_t i = 0; i < 5; ++i)
        if (s == names[i] || s == std::to_string(i)) {
            *out = i;
            return true;
        }
    return false;
}

}  // namespace

bool ParseMovePointWords(const std::vector<std::string>& tok, size_t first, MovePointFields* f, std::string* why) {
    // The position is the one required word; the size test comes first so that tok[first] is not
    // read past the end.
    if (first >= tok.size() || !floats(tok[first], f->pos, 3)) {
        *why = "movepoint needs NAME FLAGS X,Y,Z";
        return false;
    }
    for (size_t i = first + 1; i < tok.size(); ++i) {
        std::string key, value;
        uint32_t v = 0;
        // A word without '=' is a successor, not an error. Successors may stand between settings
        // and keep the order in which they were written.
        if (!keyValue(tok[i], &key, &value)) {
            f->next.push_back(idOf(tok[i]));
            continue;
        }
        bool ok = true;
        // In these branches the comma operator stores the narrowed value even when small() refuses
        // it. That is harmless only because ok is tested right after the chain and the parse then
        // fails.
        if (key == "weight")
            ok = small(value, 0xFFFF, &v), f->weight = uint16_t(v);
        else if (key == "on")
            ok = small(value, 255, &v), f->on = uint8_t(v);
        else if (key == "curve")
            ok = small(value, 255, &v), f->curve = uint8_t(v);
        else if (key == "delay")
            ok = floatValue(value, &f->delay);
        else if (key == "zone")
            ok = floatValue(value, &f->zoneRadius);
        else if (key == "arena")
            ok = floatValue(value, &f->arenaRadius);
        else
            ok = false;
        if (!ok) return bad(why, tok[i]);
    }
    // 65535 is the largest count that 16 bits can hold. The test covers the whole list, including
    // successors that were in f->next before the call.
    if (f->next.size() > 0xFFFF) {
        *why = "a move point has at most 65535 successors";
        return false;
    }
    return true;
}

bool ParsePortalWords(const std::vector<std::string>& tok, size_t first, PortalFields* f, std::string* why) {
    // Two words must be present before tok[first + 1] may be read, and the scene word must be
    // exactly four characters, neither shorter nor padded here.
    if (first + 2 > tok.size() || tok[first + 1].size() != 4) {
        *why = "portal needs NAME FLAGS MARKER SCENE (four characters)";
        return false;
    }
    f->markerId = idOf(tok[first]);
    f->scene = tok[first + 1];
    for (size_t i = first + 2; i < tok.size(); ++i) {
        std::string key, value;
        // Here, unlike in a move point, a word without '=' falls through to the last branch and is
        // refused.
        bool ok = keyValue(tok[i], &key, &value);
        if (ok && key == "camera")
            f->cameraId = modelIdOf(value);
        else if (ok && key == "angle")
            ok = floatValue(value, &f->angle);
        else
            ok = false;
        if (!ok) return bad(why, tok[i]);
    }
    return true;
}

bool ParseSurfaceWords(const std::vector<std::string>& tok, size_t first, SurfaceFields* f, std::string* why) {
    // There are no required words: with nothing after first the loop does not run, and the result
    // is true with f unchanged.
    for (size_t i = first; i < tok.size(); ++i) {
        std::string key, value;
        uint32_t v = 0;
        bool ok = keyValue(tok[i], &key, &value);
        if (!ok) return bad(why, tok[i]);
        if (key == "damage") {
            ok = small(value, 255, &v), f->damageType = uint8_t(v);
        } else if (key == "sticky") {
            ok = small(value, 255, &v), f->sticky = uint8_t(v);
        } else if (key == "damageflags") {
            ok = small(value, 255, &v), f->damageFlags = uint8_t(v);
        } else if (key == "physics") {
            ok = small(value, 255, &v), f->physics = uint8_t(v);
        } else if (key == "on") {
            ok = small(value, 1, &v), f->on = uint8_t(v);
        } else if (key == "slide") {
            // Both limits are whole numbers from 0 to 90: "slide=20,10" stores 20 and 10. Without
            // a comma the && chain stops before value is cut, and stop keeps its 0.
            const size_t comma = value.find(',');
            uint32_t stop = 0;
            ok = comma != std::string::npos && small(value.substr(0, comma), 90, &v) &&
                 small(value.substr(comma + 1), 90, &stop);
            f->slideStart = uint8_t(v), f->slideStop = uint8_t(stop);
        } else if (key == "friction") {
            ok = floatValue(value, &f->friction);
        } else if (key == "oob") {
            ok = floatValue(value, &f->outOfBoundsDelay);
        } else if (key == "envmap" || key == "bumpmap") {
            // TEXTURE,COEFFICIENT
            const size_t comma = value.find(',');
            float coef = 0;
            // comma > 0 refuses an empty texture name. The id and coefficient are stored only
            // after the coefficient has been read, so a refused word leaves this pair of fields
            // alone.
            ok = comma != std::string::npos && comma > 0 && floatValue(value.substr(comma + 1), &coef);
            if (ok && key == "envmap") f->envmapId = idOf(value.substr(0, comma)), f->shininess = coef;
            if (ok && key == "bumpmap") f->bumpmapId = idOf(value.substr(0, comma)), f->bumpiness = coef;
        } else if (key == "matfx") {
            ok = small(value, 0xFF, &v), f->matfxFlags = v;
        } else {
            ok = false;
        }
        if (!ok) return bad(why, tok[i]);
    }
    return true;
}

bool ParseMapperWords(const std::vector<std::string>& tok, size_t first, std::vector<MapperRow>* rows,
                      std::string* why) {
    for (size_t i = first; i < tok.size(); ++i) {
        // The first colon divides the row and must have a surface before it: "0:3" gives surface
        // id 0 and material 3. Rows are appended to what the vector already holds, and those
        // before a bad word stay in it.
        const size_t colon = tok[i].find(':');
        MapperRow r;
        if (colon == std::string::npos || colon == 0 || !number(tok[i].substr(colon + 1), &r.material)) {
            *why = "a mapper row is SURFACE:MATERIAL, not '" + tok[i] + "'";
            return false;
        }
        r.surfaceId = modelIdOf(tok[i].substr(0, colon));
        rows->push_back(r);
    }
    return true;
}

bool ParseMotionWords(const std::vector<std::string>& tok, size_t first, MotionFields* m, std::string* why) {
    static const char* const kinds[] = {"er", "orbit", "spline", "mp", "mech", "pen"};
    // 0xFF marks "no kind found"; it lies outside the table's positions 0 to 5.
    m->type = 0xFF;
    // The type is the position in kinds, so "mp" gives 3. The branches below compare against these
    // numbers, which ties them to the table's order. A missing first word skips the loop and ends
    // in the error below.
    for (uint8_t i = 0; first < tok.size() && i < 6; ++i)
        if (tok[first] == kinds[i]) m->type = i;
    if (m->type == 0xFF) {
        *why = "motion needs KIND: er, orbit, spline, mp, mech or pen";
        return false;
    }
    for (size_t i = first + 1; i < tok.size(); ++i) {
        std::string key, value;
        uint32_t v = 0;
        bool ok = keyValue(tok[i], &key, &value);
        if (!ok) return bad(why, tok[i]);
        // flags and banking are accepted for each kind. The other keys are tied to one type, so
        // "length=2" on an orbit matches no branch and is refused, while "period" goes to orbit[5]
        // or pen[2] depending on the kind.
        if (key == "flags") {
            ok = small(value, 0xFFFF, &v), m->flags = uint16_t(v);
        } else if (key == "banking") {
            ok = small(value, 255, &v), m->banking = uint8_t(v);
        } else if (m->type == 0 && key == "ret") {
            ok = floats(value, m->er, 3);
        } else if (m->type == 0 && key == "ext") {
            // er is filled in three runs: ret in slots 0 to 2, ext in 3 to 5 and times in 6 to 9.
            ok = floats(value, m->er + 3, 3);
        } else if (m->type == 0 && key == "times") {
            ok = floats(value, m->er + 6, 4);
        } else if (m->type == 1 && key == "center") {
            ok = floats(value, m->orbit, 3);
        } else if (m->type == 1 && key == "size") {
            // size takes slots 3 and 4, between the centre in 0 to 2 and the period in 5.
            ok = floats(value, m->orbit + 3, 2);
        } else if (m->type == 1 && key == "period") {
            ok = floatValue(value, &m->orbit[5]);
        } else if (m->type == 3 && key == "start") {
            m->mpStart = modelIdOf(value);
        } else if (m->type == 3 && key == "speed") {
            ok = floatValue(value, &m->mpSpeed);
        } else if (m->type == 3 && key == "mpflags") {
            ok = number(value, &m->mpFlags);
        } else if (m->type == 4 && key == "kind") {
            ok = mechKind(value, &m->mech[0]);
        } else if (m->type == 4 && key == "mechflags") {
            ok = small(value, 255, &v), m->mech[1] = uint8_t(v);
        } else if (m->type == 4 && key == "slide_axis") {
            ok = axis(value, &m->mech[2]);
        } else if (m->type == 4 && key == "rot_axis") {
            ok = axis(value, &m->mech[3]);
        } else if (m->type == 4 && key == "slide") {
            // mechValues holds slide in slots 0 to 3, rot in 4 to 7 and delays in 8 and 9.
            ok = floats(value, m->mechValues, 4);
        } else if (m->type == 4 && key == "rot") {
            ok = floats(value, m->mechValues + 4, 4);
        } else if (m->type == 4 && key == "delays") {
            ok = floats(value, m->mechValues + 8, 2);
        } else if (m->type == 5 && key == "length") {
            ok = floatValue(value, &m->pen[0]);
        } else if (m->type == 5 && key == "range") {
            ok = floatValue(value, &m->pen[1]);
        } else if (m->type == 5 && key == "period") {
            ok = floatValue(value, &m->pen[2]);
        } else if (m->type == 5 && key == "phase") {
            ok = floatValue(value, &m->pen[3]);
        } else {
            ok = false;
        }
        if (!ok) return bad(why, tok[i]);
    }
    return true;
}

bool ParseModelInfoWords(const std::vector<std::string>& tok, size_t first, ModelInfo* info, std::string* why) {
    for (size_t i = first; i < tok.size(); ++i) {
        std::string key, value;
        uint32_t v = 0;
        if (keyValue(tok[i], &key, &value)) {
            if (key == "atbl")
                info->animTableId = modelIdOf(value);
            else if (key == "brain" && !value.empty())
                info->brainHash = xStrHash(value.c_str());
            else if (key == "count" && number(value, &v))
                info->countOverride = v;
            else
                return bad(why, tok[i]);
            continue;
        }
        // MODEL[:FLAGS[:PARENT[:BONE]]]
        std::string parts[4];
        // n ends as the index of the last part: "box:1:2" stops with n = 2 and three parts filled.
        // With a fifth part the loop runs out at n = 4, which is refused below.
        size_t n = 0, at = 0;
        for (; n < 4; ++n) {
            const size_t colon = tok[i].find(':', at);
            parts[n] = tok[i].substr(at, colon - at);
            if (colon == std::string::npos) break;
            at = colon + 1;
        }
        if (n >= 4 || parts[0].empty()) return bad(why, tok[i]);
        ModelInfoEntry e;
        e.modelId = modelIdOf(parts[0]);
        uint32_t flags = 0, parent = 0, bone = 0;
        // Only parts that were written are checked; omitted ones keep 0, so "box" alone has flags,
        // parent and bone 0.
        if ((n >= 1 && !small(parts[1], 0xFFFF, &flags)) || (n >= 2 && !small(parts[2], 255, &parent)) ||
            (n >= 3 && !small(parts[3], 255, &bone)))
            return bad(why, tok[i]);
        e.flags = uint16_t(flags);
        e.parent = uint8_t(parent);
        e.bone = uint8_t(bone);
        info->entries.push_back(e);
    }
    return true;
}

bool ParseAnimListWords(const std::vector<std::string>& tok, size_t first, std::vector<uint32_t>* anims,
                        std::string* why) {
    for (size_t i = first; i < tok.size(); ++i) anims->push_back(modelIdOf(tok[i]));
    // The limit is tested after appending and counts entries already in the list, so on failure
    // anims holds the surplus too.
    if (anims->size() > 10) {
        *why = "an animation list has at most ten animations";
        return false;
    }
    return true;
}

}  // namespace objwrite

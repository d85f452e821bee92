/*
 * Turns scene text into asset bytes in two passes. ParseScene walks the lines and gathers a
 * Pending record per asset, because later link, param and motion lines still add to the record
 * most recently started. Once the whole text has been accepted, finish turns each record into
 * bytes, choosing the layout by the record's kind. Line order therefore matters: a link, param or
 * motion line belongs to the asset line before it. ManifestLines then lists the resulting assets
 * for packaging.
 */
#include "tools/common/objasset_scene.h"

#include "tools/common/objasset_values.h"
#include "tools/common/objasset_world_lines.h"
#include "tools/common/objasset_writer.h"
#include "tools/common/pkg_writer.h"
#include "tools/common/text_lines.h"
#include "tools/common/text_values.h"
#include "tools/common/tool_files.h"

#include <cstdlib>

namespace objwrite {
namespace {

// An asset while its lines are still being read. Which fields count depends on kind: finish reads
// items and groupFlags just for a group, coll and collCount for a collision table, and so on,
// while the rest keep their defaults.
struct Pending {
    SceneAsset asset;
    // Made by idOf from the asset's name. ParseScene refuses a second record with the same id, so
    // ids are unique within one scene.
    uint32_t id = 0;
    uint8_t baseType = 0;
    uint16_t flags = 0;
    std::vector<uint8_t> body;  // after the header (for dyna: after the type hash)
    std::vector<Link> links;
    // Below zero means no override. Otherwise finish writes it over the link count byte, while the
    // links themselves stay as they were given.
    int linkCountOverride = -1;
    // Below zero means the natural size. Otherwise finish cuts the bytes to this length or fills
    // them up to it with zeros.
    long sizeOverride = -1;
    // Selects the branch taken in finish and which follow-up lines are allowed: param wants
    // "minf", motion wants "object". Entities, surfaces, movepoints and portals are all "object"
    // too, and "raw" marks a body that is already complete.
    std::string kind;
    uint16_t groupFlags = 0;
    std::vector<uint32_t> items;
    int16_t count = 0;
    std::string dynaType;
    // Tells an entity line from a plain object, as both have the kind "object". It makes finish
    // put the entity header ahead of the body.
    bool entity = false;
    EntityHeader header;
    std::vector<CollEntry> coll;
    // Stays -1 unless a count= word is given, and goes to collTable along with the entries, so a
    // stated count can differ from the number of entries.
    int64_t collCount = -1;
    SfxFields sfx;
    ModelInfo modelInfo;
    bool motion = false;  // a motion was placed in the body
};

// The words of a text line joined by single blanks, with the escapes \n,
// \t, \s (a blank), \\ and \xHH; false for a malformed escape.
bool textValue(const std::vector<std::string>& tok, size_t first, std::string* out) {
    // The tokens have lost their original spacing, so a run of blanks can be had in the result
    // just by writing \s. The words `a\s` and `b` join to `a\s b` and come out as a, two blanks,
    // b.
    std::string joined;
    for (size_t i = first; i < tok.size(); ++i) joined += (i > first ? " " : "") + tok[i];
    out->clear();
    for (size_t i = 0; i < joined.size(); ++i) {
        if (joined[i] != '\\') {
            out->push_back(joined[i]);
            continue;
        }
        if (++i >= joined.size()) return false;
        switch (joined[i]) {
            case 'n': out->push_back('\n'); break;
            case 't': out->push_back('\t'); break;
            case 's': out->push_back(' '); break;
            case '\\': out->push_back('\\'); break;
            case 'x': {
                // Refuses an x at the very end of the text. With a single character after it,
                // substr returns a string of length one, and the size test below refuses that.
                if (i + 2 >= joined.size() + 1) return false;
                char* end = nullptr;
                const std::string hex = joined.substr(i + 1, 2);
                const long v = std::strtol(hex.c_str(), &end, 16);
                // The end pointer catches a second character that is not a hex digit, as in \x4g.
                // Zero is refused so that no escape can put a NUL inside the text, ahead of the
                // one that ends it.
                if (hex.size() != 2 || *end != '\0' || v == 0) return false;
                out->push_back(char(v));
                i += 2;
                break;
            }
            default: return false;
        }
    }
    return true;
}

// One KEY=VALUE of an entity line's header; false when the word is not one.
bool headerField(const std::string& f, EntityHeader* h, bool* bad) {
    // The return value tells whether the key is known, and bad tells whether its value was wrong.
    // An unknown key such as links= or size= returns false with nothing stored, which lets the
    // caller try its other field forms.
    size_t eq = f.find('=');
    if (eq == std::string::npos) return false;
    std::string key = f.substr(0, eq);
    std::string value = f.substr(eq + 1);
    uint32_t v = 0;
    *bad = false;
    // Stores the value even when it is out of range. That does no harm because the caller gives up
    // the whole parse when bad is set.
    auto byte = [&](uint8_t* out) {
        if (!number(value, &v) || v > 255) *bad = true;
        *out = uint8_t(v);
    };
    if (key == "entflags") {
        byte(&h->flags);
    } else if (key == "subtype") {
        byte(&h->subtype);
    } else if (key == "pflags") {
        byte(&h->pflags);
    } else if (key == "moreFlags") {
        byte(&h->moreFlags);
    } else if (key == "surface") {
        // The three id keys go through modelIdOf and never set bad.
        h->surfaceId = modelIdOf(value);
    } else if (key == "model") {
        h->modelInfoId = modelIdOf(value);
    } else if (key == "animList") {
        h->animListId = modelIdOf(value);
    } else if (key == "ang") {
        *bad = !floats(value, h->ang, 3);
    } else if (key == "pos") {
        *bad = !floats(value, h->pos, 3);
    } else if (key == "scale") {
        *bad = !floats(value, h->scale, 3);
    } else if (key == "color") {
        *bad = !floats(value, h->color, 3);
    } else if (key == "seeThru") {
        *bad = !floatValue(value, &h->seeThru);
    } else {
        return false;
    }
    return true;
}

// One KEY=VALUE field of a sound object; false when `f` is not one (or its
// value is bad, which `bad` then says).
bool sfxField(const std::string& f, SfxFields* sfx, bool* bad) {
    const size_t eq = f.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = f.substr(0, eq), value = f.substr(eq + 1);
    uint32_t v = 0;
    *bad = false;
    if (key == "sfxflags") {
        *bad = !number(value, &v) || v > 0xFFFF;
        sfx->sfxFlags = uint16_t(v);
    } else if (key == "freq") {
        *bad = !number(value, &v) || v > 0xFFFF;
        sfx->freq = uint16_t(v);
    } else if (key == "freqm") {
        *bad = !floatValue(value, &sfx->freqm);
    } else if (key == "attach") {
        *bad = value.empty();
        sfx->attachId = idOf(value);
    } else if (key == "priority") {
        *bad = !number(value, &v) || v > 255;
        sfx->priority = uint8_t(v);
    } else if (key == "volume") {
        *bad = !number(value, &v) || v > 255;
        sfx->volume = uint8_t(v);
    } else if (key == "inner") {
        *bad = !floatValue(value, &sfx->innerRadius);
    } else if (key == "outer") {
        *bad = !floatValue(value, &sfx->outerRadius);
    } else if (key == "pos") {  // X,Y,Z
        // The added comma lets the loop treat the last number like the others: "1,2,3" becomes
        // "1,2,3," and gives n = 3. The n >= 3 test comes before floatValue, so a fourth number is
        // refused before pos[3] could be touched. Fewer than three numbers are caught by the count
        // after the loop.
        std::string rest = value + ",";
        int n = 0;
        for (size_t at = 0, comma; (comma = rest.find(',', at)) != std::string::npos; at = comma + 1, ++n)
            *bad = *bad || n >= 3 || !floatValue(rest.substr(at, comma - at), &sfx->pos[n]);
        *bad = *bad || n != 3;
    } else {
        return false;
    }
    // Reached for each known key, even when its value is bad, so the caller has to look at bad
    // after a true result.
    return true;
}

std::vector<uint8_t> finish(const Pending& p) {
    std::vector<uint8_t> out;
    if (p.kind == "minf" || p.kind == "raw") {
        // Model information is built here and not while its line is read, since param lines after
        // that line still add to it.
        out = p.kind == "minf" ? modelInfoAsset(p.modelInfo) : p.body;
        if (p.sizeOverride >= 0) out.resize(size_t(p.sizeOverride));
        return out;
    }
    if (p.kind == "coll") {
        out = collTable(p.coll, p.collCount);
        if (p.sizeOverride >= 0) out.resize(size_t(p.sizeOverride));
        return out;
    }
    if (p.kind == "group") {
        out = groupAsset(p.id, p.flags, p.groupFlags, p.items, p.links);
    } else if (p.kind == "counter") {
        out = counterAsset(p.id, p.flags, p.count, p.links);
    } else if (p.kind == "dyna") {
        out = dynaAsset(p.id, p.flags, p.dynaType, p.body, p.links);
    } else if (p.entity) {
        // The header's length is taken from what entityHeader returned, so the minimum sizes below
        // count just the bytes that follow it. A body already longer than the minimum is left
        // alone, and the links come after whatever length results.
        std::vector<uint8_t> body = entityHeader(p.header);
        const size_t headerBytes = body.size();
        body.insert(body.end(), p.body.begin(), p.body.end());
        // A trigger's links follow its 64 bytes of points, direction and flags.
        if (p.asset.type == "TRIG" && body.size() < headerBytes + 64) body.resize(headerBytes + 64, 0);
        // A pickup's follow its row id and flags (8 bytes).
        if (p.asset.type == "PKUP" && body.size() < headerBytes + 8) body.resize(headerBytes + 8, 0);
        out = objectAsset(p.id, p.baseType, p.flags, body, p.links);
    } else if (p.kind == "sfx") {
        out = sfxAsset(p.id, p.flags, p.sfx, p.links);
    } else if (p.kind == "text") {
        out = p.body;
    } else {
        out = objectAsset(p.id, p.baseType, p.flags, p.body, p.links);
    }
    // The overrides come last and in this order: the count is changed in the complete asset, then
    // the size is forced. Byte 5 is written just when the asset is long enough to have it.
    if (p.linkCountOverride >= 0 && out.size() > 5) out[5] = uint8_t(p.linkCountOverride);
    if (p.sizeOverride >= 0) out.resize(size_t(p.sizeOverride));
    return out;
}

}  // namespace

// Reads line by line and stops at the first error, which fail reports through the line reader.
// Lines that add to an asset are handled first, then the assets without common fields, each ending
// in continue. What remains shares the code at the bottom of the loop for the name, the type and
// the typed fields.
bool ParseScene(const std::string& text, std::vector<SceneAsset>* out, std::string* error) {
    std::vector<Pending> objects;
    tooltext::TokenLines lines(text);
    std::vector<std::string> tok;
    auto fail = [&](const std::string& why) { return lines.Fail(error, why); };
    while (lines.Next(&tok)) {
        // A reference into tok, so it holds just until the next line is read.
        const std::string& key = tok[0];
        // Scratch for each number on the line. The value has to be copied out before the next call
        // to number.
        uint32_t v = 0;

        if (key == "link") {
            if (objects.empty()) return fail("link before any object");
            if (objects.back().kind == "coll") return fail("a collision table has no links");
            if (tok.size() < 4) return fail("link needs SOURCE_EVENT TARGET_EVENT TARGET");
            Link l;
            if (!number(tok[1], &v) || v > 0xFFFF) return fail("bad source event");
            l.sourceEvent = uint16_t(v);
            if (!number(tok[2], &v) || v > 0xFFFF) return fail("bad target event");
            l.targetEvent = uint16_t(v);
            l.targetId = idOf(tok[3]);
            // Counts the plain numbers, which fill params in order wherever the named words stand.
            // After the target, "0.5 param=KEY 2" gives params[0] = 0.5, params[1] = 2 and the id
            // of KEY as paramObjectId. A fifth plain number is an error.
            int param = 0;
            for (size_t i = 4; i < tok.size(); ++i) {
                if (tok[i].rfind("param=", 0) == 0) {
                    l.paramObjectId = idOf(tok[i].substr(6));
                } else if (tok[i].rfind("sender=", 0) == 0) {
                    l.senderId = idOf(tok[i].substr(7));
                } else if (param < 4 && floatValue(tok[i], &l.params[param])) {
                    ++param;
                } else {
                    return fail("bad link field '" + tok[i] + "'");
                }
            }
            objects.back().links.push_back(l);
            continue;
        }

        if (key == "param") {
            // A parameter of the model information above: NAME VALUE...
            if (objects.empty() || objects.back().kind != "minf") return fail("param before any minf");
            if (tok.size() < 3) return fail("param needs NAME VALUE");
            std::string value;
            // Joined again with single blanks, so a value may hold several words but not their
            // original spacing.
            for (size_t i = 2; i < tok.size(); ++i) value += (i > 2 ? " " : "") + tok[i];
            if (value.size() > 1000) return fail("a parameter's value is at most 1000 characters");
            objects.back().modelInfo.params.push_back({tok[1], value});
            continue;
        }

        if (key == "motion") {
            // The motion of the object above, at its type's place.
            if (objects.empty() || objects.back().kind != "object") return fail("motion before any object");
            Pending& o = objects.back();
            if (o.motion) return fail("'" + o.asset.name + "' has a motion already");
            MotionFields m;
            std::string why;
            if (!ParseMotionWords(tok, 1, &m, &why)) return fail(why);
            // The place is an offset within body, which for an entity starts after the entity
            // header. Objects that are not entities, and types for which motionPlace gives a
            // negative result, get the motion right after their fields.
            const int place = o.entity ? motionPlace(o.asset.type) : -1;
            if (place >= 0 && o.body.size() > size_t(place))
                return fail("the fields of '" + o.asset.name + "' run past its motion at " +
                            std::to_string(84 + place));
            // Fills the gap with zeros. With a place of 64 and 8 bytes of fields, 56 zeros are
            // added so that the motion starts at 64. Longer fields were refused above, so this
            // never cuts any off.
            if (place >= 0) o.body.resize(size_t(place), 0);
            const std::vector<uint8_t> bytes = motionAsset(m);
            o.body.insert(o.body.end(), bytes.begin(), bytes.end());
            o.motion = true;
            continue;
        }

        if (key == "pickups") {
            // The pickup table "PICK": a row per kind, each naming its model
            // and, after a second colon, its animation.
            if (tok.size() < 2) return fail("pickups needs NAME [KIND:MODEL[:ANIM]...]");
            std::string why;
            if (!toolfiles::SafeFileName(tok[1], &why)) return fail("pickups " + why);
            Pending p;
            p.kind = "raw";
            p.asset.name = tok[1];
            p.asset.type = "PICK";
            p.id = idOf(tok[1]);
            Bytes b;
            // The second word is the number of rows, which is every word after the name. With no
            // rows it is zero and the table is still written.
            b.u32(0).u32(uint32_t(tok.size() - 2));
            for (size_t i = 2; i < tok.size(); ++i) {
                const std::string& r = tok[i];
                const size_t c1 = r.find(':');
                const size_t c2 = c1 == std::string::npos ? c1 : r.find(':', c1 + 1);
                // The last test is also right when there is no second colon: npos + 1 wraps to 0,
                // which cannot equal the size of a word that holds a colon.
                if (c1 == std::string::npos || c1 == 0 || c1 + 1 == r.size() || c2 + 1 == r.size())
                    return fail("a pickup row is KIND:MODEL[:ANIM], not '" + r + "'");
                // For "KEY:KEYMDL:SPIN" c1 is 3 and c2 is 10, so the model is the 6 characters
                // from position 4 and the animation is what follows position 10. Without a second
                // colon the count is npos, which takes the rest of the word, and the animation is
                // the word "0".
                const std::string model = r.substr(c1 + 1, c2 == std::string::npos ? c2 : c2 - c1 - 1);
                const std::string anim = c2 == std::string::npos ? "0" : r.substr(c2 + 1);
                b.u32(idOf(r.substr(0, c1))).u8(0).u8(0).u16(0).u32(0).u32(modelIdOf(model)).u32(modelIdOf(anim));
            }
            p.body = b.data();
            // Compares ids and not names, so two different names that yield the same id are
            // refused as well. This has to run before the push, or the record would collide with
            // itself.
            for (const Pending& other : objects)
                if (other.id == p.id) return fail("asset '" + p.asset.name + "' has the id of '" + other.asset.name + "'");
            objects.push_back(std::move(p));
            continue;
        }

        if (key == "mapper") {
            // The surface mapper "MAPR": a row per world material.
            if (tok.size() < 2) return fail("mapper needs NAME [SURFACE:MATERIAL...]");
            std::string why;
            if (!toolfiles::SafeFileName(tok[1], &why)) return fail("mapper " + why);
            Pending p;
            p.kind = "raw";
            p.asset.name = tok[1];
            p.asset.type = "MAPR";
            p.id = idOf(tok[1]);
            std::vector<MapperRow> rows;
            if (!ParseMapperWords(tok, 2, &rows, &why)) return fail(why);
            p.body = mapperAsset(rows);
            for (const Pending& other : objects)
                if (other.id == p.id) return fail("asset '" + p.asset.name + "' has the id of '" + other.asset.name + "'");
            objects.push_back(std::move(p));
            continue;
        }

        if (key == "minf" || key == "alst" || key == "marker") {
            // Assets without a header: model information, animation lists, markers.
            if (tok.size() < 2) return fail(key + " needs NAME");
            std::string why;
            if (!toolfiles::SafeFileName(tok[1], &why)) return fail(key + " " + why);
            Pending p;
            // Model information keeps its own kind so that param lines can find it. The other two
            // have their whole body built here and need nothing more from finish.
            p.kind = key == "minf" ? "minf" : "raw";
            p.asset.name = tok[1];
            p.id = idOf(tok[1]);
            if (key == "minf") {
                p.asset.type = "MINF";
                if (!ParseModelInfoWords(tok, 2, &p.modelInfo, &why)) return fail(why);
            } else if (key == "alst") {
                p.asset.type = "ALST";
                std::vector<uint32_t> anims;
                if (!ParseAnimListWords(tok, 2, &anims, &why)) return fail(why);
                p.body = animListAsset(anims);
            } else {
                p.asset.type = "MRKR";
                float pos[3];
                if (tok.size() != 3 || !floats(tok[2], pos, 3)) return fail("marker needs NAME X,Y,Z");
                p.body = markerAsset(pos);
            }
            for (const Pending& other : objects)
                if (other.id == p.id) return fail("asset '" + p.asset.name + "' has the id of '" + other.asset.name + "'");
            objects.push_back(std::move(p));
            continue;
        }

        if (key == "text") {
            // A text asset: its length in the first word, then the characters and a NUL.
            if (tok.size() < 2) return fail("text needs NAME [WORD...]");
            std::string t;
            if (!textValue(tok, 2, &t)) return fail("bad escape in text");
            std::string why;
            if (!toolfiles::SafeFileName(tok[1], &why)) return fail("text " + why);
            Pending p;
            p.kind = key;
            p.asset.name = tok[1];
            p.asset.type = "TEXT";
            p.id = idOf(tok[1]);
            Bytes b;
            // The length leaves out the closing NUL: "Hi" is stored as 2, then H, i and 0. A line
            // with just a name gives length 0 and a lone NUL.
            b.u32(uint32_t(t.size()));
            for (char c : t) b.u8(uint8_t(c));
            b.u8(0);
            p.body = b.data();
            for (const Pending& other : objects)
                if (other.id == p.id) return fail("asset '" + p.asset.name + "' has the id of '" + other.asset.name + "'");
            objects.push_back(std::move(p));
            continue;
        }

        Pending p;
        p.kind = key == "entity" ? "object" : key;
        // Index of the first word not yet used. Each branch moves it past its fixed words, and the
        // field loop below reads on from there. A branch whose own parser takes the whole line
        // sets it to tok.size(), so the loop does not run.
        size_t next = 0;
        if (key == "coll") {
            if (tok.size() < 2) return fail("coll needs NAME [BASE COLL CAM]...");
            p.asset.type = "COLL";
            std::vector<std::string> models;
            // The count= and size= words may stand anywhere after the name. The remaining words
            // are collected first and then taken in threes, so "B C D count=5" is one entry with a
            // stated count of 5.
            for (size_t i = 2; i < tok.size(); ++i) {
                if (tok[i].rfind("count=", 0) == 0 && number(tok[i].substr(6), &v)) {
                    p.collCount = v;
                } else if (tok[i].rfind("size=", 0) == 0 && number(tok[i].substr(5), &v)) {
                    p.sizeOverride = long(v);
                } else {
                    models.push_back(tok[i]);
                }
            }
            if (models.size() % 3 != 0) return fail("coll entries come as BASE COLL CAM");
            for (size_t i = 0; i < models.size(); i += 3)
                p.coll.push_back({modelIdOf(models[i]), modelIdOf(models[i + 1]), modelIdOf(models[i + 2])});
            p.asset.name = tok[1];
            p.id = idOf(tok[1]);
            for (const Pending& other : objects)
                if (other.id == p.id) return fail("'" + p.asset.name + "' has the id of '" + other.asset.name + "'");
            objects.push_back(std::move(p));
            continue;
        }
        if (key == "object" || key == "entity") {
            if (tok.size() < 5) return fail(key + " needs NAME TYPE BASETYPE FLAGS");
            p.entity = key == "entity";
            p.asset.type = tok[2];
            if (!number(tok[3], &v) || v > 255) return fail("bad base type");
            p.baseType = uint8_t(v);
            if (!number(tok[4], &v) || v > 0xFFFF) return fail("bad flags");
            p.flags = uint16_t(v);
            next = 5;
        } else if (key == "group") {
            if (tok.size() < 4) return fail("group needs NAME FLAGS GROUPFLAGS [ITEM...]");
            p.asset.type = "GRUP";
            if (!number(tok[2], &v) || v > 0xFFFF) return fail("bad flags");
            p.flags = uint16_t(v);
            if (!number(tok[3], &v) || v > 0xFFFF) return fail("bad group flags");
            p.groupFlags = uint16_t(v);
            // Items run up to the first word with an equals sign. In "group G 0 0 A B links=3" A
            // and B become items and the field loop starts at links=3, so an item's name cannot
            // contain that sign.
            next = 4;
            while (next < tok.size() && tok[next].find('=') == std::string::npos) p.items.push_back(idOf(tok[next++]));
        } else if (key == "counter") {
            if (tok.size() < 4) return fail("counter needs NAME FLAGS COUNT");
            p.asset.type = "CNTR";
            if (!number(tok[2], &v) || v > 0xFFFF) return fail("bad flags");
            p.flags = uint16_t(v);
            if (!number(tok[3], &v)) return fail("bad count");
            p.count = int16_t(int32_t(v));
            next = 4;
        } else if (key == "dyna") {
            if (tok.size() < 4) return fail("dyna needs NAME FLAGS TYPENAME");
            p.asset.type = "DYNA";
            if (!number(tok[2], &v) || v > 0xFFFF) return fail("bad flags");
            p.flags = uint16_t(v);
            p.dynaType = tok[3];
            next = 4;
        } else if (key == "surface") {
            if (tok.size() < 3) return fail("surface needs NAME FLAGS");
            // Stored as a plain object with a ready-made body, so finish needs no branch for it,
            // and link and motion lines may follow as for any object.
            p.kind = "object";
            if (!number(tok[2], &v) || v > 0xFFFF) return fail("bad flags");
            p.flags = uint16_t(v);
            p.asset.type = "SURF";
            p.baseType = 26;
            SurfaceFields f;
            std::string why;
            if (!ParseSurfaceWords(tok, 3, &f, &why)) return fail(why);
            p.body = surfaceBody(f);
            next = tok.size();
        } else if (key == "movepoint" || key == "portal") {
            if (tok.size() < 4) return fail(key + " needs NAME FLAGS ...");
            p.kind = "object";
            if (!number(tok[2], &v) || v > 0xFFFF) return fail("bad flags");
            p.flags = uint16_t(v);
            std::string why;
            if (key == "movepoint") {
                p.asset.type = "MVPT";
                p.baseType = 13;
                MovePointFields f;
                if (!ParseMovePointWords(tok, 3, &f, &why)) return fail(why);
                p.body = movePointBody(f);
            } else {
                p.asset.type = "PORT";
                p.baseType = 16;
                PortalFields f;
                if (!ParsePortalWords(tok, 3, &f, &why)) return fail(why);
                p.body = portalBody(f);
            }
            next = tok.size();
        } else if (key == "sfx") {
            if (tok.size() < 4) return fail("sfx needs NAME FLAGS SOUND");
            p.asset.type = "SFX";
            if (!number(tok[2], &v) || v > 0xFFFF) return fail("bad flags");
            p.flags = uint16_t(v);
            p.sfx.soundId = idOf(tok[3]);
            next = 4;
        } else {
            return fail("cannot read '" + key + "' line");
        }
        // The name names the asset's file in the output folder.
        std::string why;
        if (!toolfiles::SafeFileName(tok[1], &why)) return fail("object " + why);
        p.asset.name = tok[1];
        p.id = idOf(tok[1]);
        if (p.asset.type.empty() || p.asset.type.size() > 4) return fail("asset type must be one to four characters");
        for (; next < tok.size(); ++next) {
            const std::string& f = tok[next];
            // Splits at the first colon, so later colons stay in the value: "str:a:b" has the kind
            // "str" and the value "a:b". Without a colon the kind is the whole word.
            size_t colon = f.find(':');
            std::string kind = f.substr(0, colon);
            std::string value = colon == std::string::npos ? "" : f.substr(colon + 1);
            Bytes b;
            float fv = 0;
            bool bad = false;
            // Header keys are tried first. They go into the header and not the body, so they may
            // stand between body fields without changing the body's order.
            if (p.entity && headerField(f, &p.header, &bad)) {
                if (bad) return fail("bad entity field '" + f + "'");
                continue;
            }
            if (p.kind == "sfx" && sfxField(f, &p.sfx, &bad)) {
                if (bad) return fail("bad field '" + f + "'");
            } else if (p.kind == "sfx" && colon != std::string::npos) {
                // Sound objects are written from their sfx fields and not from body, so typed body
                // fields are refused here.
                return fail("a sound object takes KEY=VALUE fields, not '" + f + "'");
            } else if (f.rfind("links=", 0) == 0 && number(f.substr(6), &v)) {
                p.linkCountOverride = int(v);
            } else if (f.rfind("size=", 0) == 0 && number(f.substr(5), &v)) {
                // Checked while reading, before finish resizes to this number, so a mistyped size
                // gives an error with its line instead of a huge allocation.
                if (v > pkgtool::kMaxPackageBytes)
                    return fail("size " + std::to_string(v) + " is more than the " +
                                std::to_string(pkgtool::kMaxPackageBytes) + " bytes a package may hold");
                p.sizeOverride = long(v);
            } else if (kind == "u8" && number(value, &v)) {
                b.u8(uint8_t(v));
            } else if (kind == "u16" && number(value, &v)) {
                b.u16(uint16_t(v));
            } else if (kind == "u32" && number(value, &v)) {
                b.u32(v);
            } else if (kind == "f32" && floatValue(value, &fv)) {
                b.f32(fv);
            } else if (kind == "id" && !value.empty()) {
                b.u32(idOf(value));
            } else if (kind == "str" && !value.empty()) {
                // A name with its NUL, padded to whole words.
                for (char c : value) b.u8(uint8_t(c));
                // Adds zeros until one more byte completes a word, and the u8 after the loop is
                // that byte, so there is at least one NUL. "abc" takes 4 bytes in all, "abcd"
                // takes 8.
                for (size_t n = value.size(); n % 4 != 3; ++n) b.u8(0);
                b.u8(0);
            } else {
                return fail("bad field '" + f + "'");
            }
            // Fields are laid down in the order of the words with no padding between them, so the
            // scene text itself must place values at the offsets their type needs. For links=,
            // size= and sound fields b is empty and nothing is added.
            p.body.insert(p.body.end(), b.data().begin(), b.data().end());
        }
        for (const Pending& other : objects)
            if (other.id == p.id) return fail("object '" + p.asset.name + "' has the id of '" + other.asset.name + "'");
        objects.push_back(std::move(p));
    }
    // The caller's list is first touched here, after the whole text was accepted, so a failed
    // parse leaves it as it was.
    out->clear();
    for (Pending& p : objects) {
        // Has to come before the move on the next line, because finish still reads the asset's
        // type.
        p.asset.bytes = finish(p);
        out->push_back(std::move(p.asset));
    }
    return true;
}

// Writes one line per asset in the order given. Blanks separate the words of a line, so padding
// blanks at the end of a type are dropped: an asset BELL of type "SFX " in layer L gives "asset
// BELL SFX BELL.obj L 16".
std::string ManifestLines(const std::vector<SceneAsset>& assets, const std::string& layer) {
    std::string text;
    for (const SceneAsset& a : assets) {
        std::string type = a.type;
        while (!type.empty() && type.back() == ' ') type.pop_back();
        // Objects read their assets in place: keep them word-aligned.
        text += "asset " + a.name + " " + type + " " + a.name + ".obj " + layer + " 16\n";
    }
    return text;
}

}  // namespace objwrite

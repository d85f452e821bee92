/*
 * Turns a text description of the credits into one big-endian block of bytes. WriteCredits first
 * reads the whole text into sections, each with its presets and entries, and then lays them out in
 * a second pass: a 24-byte header, then per section its fixed part, its presets and its entries
 * with their texts. Sizes are filled in once the data they cover has been written. Presets and
 * entries join the section last opened, and an entry names its preset by index, so the preset must
 * come first.
 */
#include "tools/common/credits_writer.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "engine/util/xString.h"

namespace toolcredits {

namespace {

constexpr uint32_t kMagic = 0xBEEEEEEFu;

// Text kinds are 0 to 3 and use the column arrays; kind 4 is a picture and uses left, top, width
// and height instead.
struct Preset {
    uint16_t kind = 0;
    float gap = 0;
    uint32_t font = 0;  // or the picture's texture id
    uint32_t colour[2] = {};
    float fontW[2] = {}, fontH[2] = {}, boxW[2] = {}, boxH[2] = {};
    float left = 0, top = 0, width = 0, height = 0;
};

// has tells a given text from one left out or written as "-", whose offset stays 0 in the output.
struct Entry {
    uint32_t preset;
    float start, end;
    std::string text[2];
    bool has[2] = {false, false};
};

struct Section {
    float values[6];
    std::vector<Preset> presets;
    std::vector<Entry> entries;
};

// Writes the highest byte first into space that must already exist; the vector is not grown here.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
void putf(std::vector<uint8_t>& b, size_t at, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    put32(b, at, u);
}

// Succeeds only if the whole word was read, so "1.5x" fails. The output is written even then, so
// callers must heed the result.
bool number(const std::string& w, float* out) {
    char* end = nullptr;
    *out = std::strtof(w.c_str(), &end);
    return !w.empty() && end && !*end;
}
// Base 0 also takes hexadecimal with 0x and octal with a leading 0, so "010" is 8. A leading minus
// is refused because strtoul would wrap it into a large positive value.
bool whole(const std::string& w, uint32_t* out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(w.c_str(), &end, 0);
    *out = uint32_t(v);
    return !w.empty() && w[0] != '-' && end && !*end && v <= 0xFFFFFFFFul;
}
bool colour(const std::string& w, uint32_t* out) {
    char* end = nullptr;
    *out = uint32_t(std::strtoul(w.c_str(), &end, 16));
    return w.size() == 8 && end && !*end;
}
// Lines are split at white space, so a space inside a text is written as \s: "A\sB" becomes "A B".
// Other backslashes are kept as they are.
std::string unescape(const std::string& w) {
    std::string s;
    for (size_t i = 0; i < w.size(); ++i) {
        if (w[i] == '\\' && i + 1 < w.size() && w[i + 1] == 's') {
            s += ' ';
            ++i;
        } else {
            s += w[i];
        }
    }
    return s;
}

}  // namespace

// The output is assigned only at the very end, so a failure leaves it as the caller passed it.
bool WriteCredits(const std::string& description, std::vector<uint8_t>* out, std::string* why) {
    std::istringstream lines(description);
    std::string line;
    int number_ = 0;
    // Stays negative until a credits line sets it, which is how a missing line is noticed after
    // the loop.
    float total = -1;
    std::vector<Section> sections;
    auto fail = [&](const std::string& reason) {
        *why = "line " + std::to_string(number_) + ": " + reason;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number_;
        // The rest of the line is dropped wherever the sign stands, so a text cannot contain it.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream ws(line);
        std::vector<std::string> w;
        for (std::string s; ws >> s;) w.push_back(s);
        if (w.empty()) continue;
        const std::string& cmd = w[0];
        if (cmd == "credits") {
            if (w.size() != 2 || !number(w[1], &total) || total < 0) return fail("credits takes the total seconds");
        } else if (cmd == "section") {
            Section s{};
            if (w.size() != 7) return fail("section takes two heights and four fade fractions");
            for (int i = 0; i < 6; ++i)
                if (!number(w[size_t(i) + 1], &s.values[i])) return fail("'" + w[size_t(i) + 1] + "' is not a number");
            sections.push_back(s);
        } else if (cmd == "text" || cmd == "picture") {
            if (sections.empty()) return fail(cmd + " before any section");
            Preset p;
            if (cmd == "picture") {
                if (w.size() != 6) return fail("picture takes a texture, left, top, width and height");
                p.kind = 4;
                // Pictures reuse the font field for the hash of their texture's name.
                p.font = xStrHash(w[1].c_str());
                if (!number(w[2], &p.left) || !number(w[3], &p.top) || !number(w[4], &p.width) ||
                    !number(w[5], &p.height))
                    return fail("a picture's place is four numbers");
            } else {
                // Four words and five for each column: 9 words are one column, 14 are two.
                if (w.size() != 9 && w.size() != 14) return fail("text takes a kind, font, gap and one or two columns");
                uint32_t kind = 0;
                if (!whole(w[1], &kind) || kind > 3) return fail("a text preset's kind is 0 to 3");
                p.kind = uint16_t(kind);
                if (!whole(w[2], &p.font) || !number(w[3], &p.gap)) return fail("bad font or gap");
                // With 9 words the test reads 4 < 5 and then 9 < 5, giving one column; with 14 it
                // also passes 9 < 10, giving two.
                for (size_t c = 0; c * 5 + 4 < w.size() - 4 && c < 2; ++c) {
                    const size_t at = 4 + c * 5;
                    if (!colour(w[at], &p.colour[c]) || !number(w[at + 1], &p.fontW[c]) ||
                        !number(w[at + 2], &p.fontH[c]) || !number(w[at + 3], &p.boxW[c]) ||
                        !number(w[at + 4], &p.boxH[c]))
                        return fail("a column is RRGGBBAA and four numbers");
                }
            }
            sections.back().presets.push_back(p);
        } else if (cmd == "entry") {
            if (sections.empty()) return fail("entry before any section");
            Entry e{};
            if (w.size() != 5 && w.size() != 6) return fail("entry takes a preset, start, end and one or two texts");
            // Checks against the presets read so far in this section, so each section counts its
            // presets from 0.
            if (!whole(w[1], &e.preset) || e.preset >= sections.back().presets.size())
                return fail("the section has no preset " + w[1]);
            // An end equal to the start is accepted.
            if (!number(w[2], &e.start) || !number(w[3], &e.end) || e.end < e.start)
                return fail("an entry's times are a start and a later end");
            for (size_t t = 0; t + 4 < w.size(); ++t)
                if (w[4 + t] != "-") {
                    e.text[t] = unescape(w[4 + t]);
                    e.has[t] = true;
                }
            sections.back().entries.push_back(e);
        } else {
            return fail("unknown line '" + cmd + "'");
        }
    }
    number_ = 0;
    if (total < 0) return fail("no credits line");

    // Each entry holds its own texts after its 24 bytes; the texts' fields
    // give their offsets from the asset's start.
    std::vector<uint8_t> b(24, 0);
    for (const Section& s : sections) {
        const size_t at = b.size();
        // Makes zeroed room for the section's fixed part and its presets, 208 bytes for two of
        // them. Fields that are not set below therefore stay 0.
        b.resize(at + 56 + 76 * s.presets.size(), 0);
        putf(b, at + 16, s.values[0]);
        putf(b, at + 24, s.values[1]);
        for (int i = 0; i < 4; ++i) putf(b, at + 36 + size_t(i) * 4, s.values[2 + i]);
        put32(b, at + 52, uint32_t(s.presets.size()));
        for (size_t i = 0; i < s.presets.size(); ++i) {
            const Preset& p = s.presets[i];
            const size_t q = at + 56 + 76 * i;
            b[q + 2] = uint8_t(p.kind >> 8);
            b[q + 3] = uint8_t(p.kind);
            putf(b, q + 8, p.gap);
            put32(b, q + 12, p.font);
            if (p.kind == 4) {
                putf(b, q + 20, p.left);
                putf(b, q + 24, p.top);
                putf(b, q + 28, p.width);
                putf(b, q + 32, p.height);
                // A picture's place shares its bytes with the first column's fields. Going on
                // would overwrite left and top with the column's zeros.
                continue;
            }
            put32(b, q + 16, p.colour[0]);
            putf(b, q + 20, p.fontW[0]);
            putf(b, q + 24, p.fontH[0]);
            putf(b, q + 36, p.boxW[0]);
            putf(b, q + 40, p.boxH[0]);
            put32(b, q + 48, p.colour[1]);
            putf(b, q + 52, p.fontW[1]);
            putf(b, q + 56, p.fontH[1]);
            putf(b, q + 68, p.boxW[1]);
            putf(b, q + 72, p.boxH[1]);
        }
        for (const Entry& e : s.entries) {
            // Positions are kept as offsets, not pointers, because adding the texts below can move
            // the vector's storage.
            const size_t q = b.size();
            b.resize(q + 24, 0);
            put32(b, q + 4, e.preset);
            putf(b, q + 8, e.start);
            putf(b, q + 12, e.end);
            for (int t = 0; t < 2; ++t)
                if (e.has[t]) {
                    // The offset has to be taken before the text is added, while the size still
                    // points at its first byte.
                    put32(b, q + 16 + size_t(t) * 4, uint32_t(b.size()));
                    b.insert(b.end(), e.text[t].begin(), e.text[t].end());
                    b.push_back(0);
                }
            while (b.size() % 4) b.push_back(0);
            // The size includes texts and padding: an entry with the text "Hi" has 24 + 3 bytes
            // and is padded to 28. The next entry thus starts on a multiple of 4.
            put32(b, q, uint32_t(b.size() - q));
        }
        // Covers the section's fixed part, presets and entries, so adding it to the section's
        // start leads to the next section.
        put32(b, at, uint32_t(b.size() - at));
    }
    put32(b, 0, kMagic);
    put32(b, 12, 1);  // the texts are offsets
    putf(b, 16, total);
    // The total can only be stored now that the last section is in place; it includes these 24
    // header bytes.
    put32(b, 20, uint32_t(b.size()));
    *out = std::move(b);
    return true;
}

}  // namespace toolcredits

/*
 * Checks settings entries and joins them into one text. ParseEntry does the checking of a single
 * entry; WriteText looks for repeated keys only, so entries built by hand must already keep
 * ParseEntry's rules.
 */
#include "tools/common/ini_writer.h"

#include <cctype>
#include <set>

namespace initool {
namespace {
bool blank(char c) { return c == ' ' || c == '\t'; }

bool hasBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Refuses what trimming would change.
bool trimmedAlready(const std::string& s) { return s.empty() || (!blank(s.front()) && !blank(s.back())); }

// Changes a-z only and ignores the locale, so "Volume" and "VOLUME" become the same key.
std::string folded(const std::string& key) {
    std::string k = key;
    for (char& c : k)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return k;
}
}  // namespace

bool ParseEntry(const std::string& text, Entry* out, std::string* why) {
    *out = Entry{};
    if (hasBreak(text)) return *why = "a line break inside an entry", false;
    // A leading '[' decides for a section, so "[A]=B" is refused for its ending and not read as a
    // key.
    if (!text.empty() && text.front() == '[') {
        if (text.size() < 2 || text.back() != ']') return *why = "a section is written [NAME]", false;
        out->section = true;
        out->key = text.substr(1, text.size() - 2);
        if (out->key.empty() || !trimmedAlready(out->key)) return *why = "a section name without blanks at its ends", false;
        if (out->key.find(']') != std::string::npos) return *why = "a section name holds no ']'", false;
        return true;
    }
    // The first '=' splits the text, so the value may hold more of them: "A=B=C" is key "A" with
    // value "B=C".
    const size_t eq = text.find('=');
    if (eq == std::string::npos) return *why = "expected KEY=VALUE or [NAME]", false;
    out->key = text.substr(0, eq);
    out->value = text.substr(eq + 1);
    if (out->key.empty() || !trimmedAlready(out->key)) return *why = "a key without blanks at its ends", false;
    if (out->key.front() == '#') return *why = "a key starting with '#' is a comment", false;
    if (out->value.find('#') != std::string::npos) return *why = "a value holds no '#' (a comment starts there)", false;
    if (!trimmedAlready(out->value)) return *why = "a value without blanks at its ends", false;
    return true;
}

bool WriteText(const std::vector<Entry>& entries, std::string* out, std::string* why) {
    std::set<std::string> keys;
    out->clear();
    for (const Entry& e : entries) {
        if (e.section) {
            *out += "[" + e.key + "]\r\n";
            continue;
        }
        // The set is not emptied at a section line, so a key may not return under another section.
        // On failure `out` keeps the lines written before it.
        if (!keys.insert(folded(e.key)).second) return *why = "the key '" + e.key + "' comes twice", false;
        *out += e.key + "=" + e.value + "\r\n";
    }
    return true;
}

}  // namespace initool

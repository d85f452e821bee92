#pragma once
// Writes settings files that the game's INI parser reads back exactly: one
// "KEY=VALUE" line per key, "[NAME]" section lines, CR LF line ends. Used by
// the iniwrite tool and the tests.

#include <string>
#include <vector>

namespace initool {

struct Entry {
    bool section = false;  // a "[NAME]" line: `key` is the name
    std::string key;
    std::string value;
};

// "KEY=VALUE" (the value may be empty) or "[NAME]"; false with the reason
// when the parser would read something else back: a key or name that is
// empty, starts or ends with a blank, or holds a line break; a key with "="
// or starting with "#" or "["; a value with "#", a line break, or a blank at
// either end; a name with "]".
bool ParseEntry(const std::string& text, Entry* out, std::string* why);

// The file's text; false with the reason when a key comes twice (keys are
// one in any case of a-z and in any section: the second would never be read).
bool WriteText(const std::vector<Entry>& entries, std::string* out, std::string* why);

}  // namespace initool

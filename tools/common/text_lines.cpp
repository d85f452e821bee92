/*
 * Splits text into lines of words and keeps the line number, so that a parser can report where it
 * stopped.
 */
#include "tools/common/text_lines.h"

#include <algorithm>
#include <iterator>

namespace tooltext {

bool TokenLines::Next(std::vector<std::string>* tokens) {
    std::string line;
    while (std::getline(in_, line)) {
        // Counted before the line is judged, so blank and comment lines keep the numbers in step
        // with the text.
        ++lineNo_;
        // Without a '#', find gives npos and min keeps the whole line.
        line.resize(std::min(line.size(), line.find('#')));
        std::istringstream ls(line);
        tokens->assign(std::istream_iterator<std::string>(ls), std::istream_iterator<std::string>());
        if (!tokens->empty()) return true;
    }
    tokens->clear();
    return false;
}

bool TokenLines::Fail(std::string* error, const std::string& why) const {
    *error = "line " + std::to_string(lineNo_) + ": " + why;
    return false;
}

}  // namespace tooltext

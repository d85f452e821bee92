#pragma once
// Line-by-line reader for the tools' plain-text inputs: '#' starts a comment,
// blank-separated words are the tokens, lines without any are skipped.

#include <sstream>
#include <string>
#include <vector>

namespace tooltext {

class TokenLines {
public:
    explicit TokenLines(const std::string& text) : in_(text) {}

    // The tokens of the next line that has any; false at the end of the text.
    bool Next(std::vector<std::string>* tokens);

    // Sets error to "line N: why" for the line Next last returned; false,
    // so that a parser can return it.
    bool Fail(std::string* error, const std::string& why) const;

private:
    std::istringstream in_;
    int lineNo_ = 0;
};

}  // namespace tooltext

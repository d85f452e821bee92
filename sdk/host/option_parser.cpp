/*
 * Keeps a list of options, each with either a bool to set or a reader to call, and walks the
 * command line once against it. Text and number options all go through option(), so they differ
 * only in their reader, which returns an empty string for a good value. parseQuietly does the work
 * and composes a message; parse picks the stream for it and turns the outcome into an exit status.
 * Options are registered before parsing, and the pointers given with them must still be valid
 * then, because values are written straight through them.
 */
#include "sdk/host/option_parser.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#ifndef HOST_PROJECT_NAME
#define HOST_PROJECT_NAME "platformer"
#endif
#ifndef HOST_PROJECT_VERSION
#define HOST_PROJECT_VERSION "0"
#endif

const char* HostProjectName() { return HOST_PROJECT_NAME; }
const char* HostProjectVersion() { return HOST_PROJECT_VERSION; }

OptionParser::OptionParser(std::string program, std::string arguments, std::string about)
    : program_(std::move(program)), usages_{std::move(arguments)}, about_(std::move(about)) {}

void OptionParser::usage(std::string arguments) { usages_.push_back(std::move(arguments)); }

void OptionParser::epilog(std::string text) { epilog_ = std::move(text); }

// The bool pointer is also what marks an option as taking no value, for the parser and the help
// alike, so `out` must not be null.
void OptionParser::flag(std::string name, bool* out, std::string help) {
    options_.push_back({std::move(name), {}, std::move(help), out, {}});
}

void OptionParser::text(std::string name, std::string valueName, std::string* out, std::string help) {
    option(std::move(name), std::move(valueName), [out](const std::string& v) {
        *out = v;
        return std::string();
    }, std::move(help));
}

void OptionParser::option(std::string name, std::string valueName, Reader read, std::string help) {
    options_.push_back({std::move(name), std::move(valueName), std::move(help), nullptr, std::move(read)});
}

void OptionParser::real(std::string name, std::string valueName, double lo, double hi, double* out,
                        std::string help) {
    option(std::move(name), std::move(valueName), [lo, hi, out](const std::string& v) {
        return ParseReal(v, lo, hi, out);
    }, std::move(help));
}

// from_chars skips no blanks and takes no plus sign, and p must reach the end, so "12x" is refused
// at the x. A number too large for long long fails through ec. *out changes only on success, which
// leaves a caller's default in place.
std::string OptionParser::ParseWhole(const std::string& text, long long lo, long long hi, long long* out) {
    long long n = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, n);
    if (text.empty() || ec != std::errc() || p != end || n < lo || n > hi)
        return "'" + text + "' is not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    *out = n;
    return {};
}

std::string OptionParser::ParseReal(const std::string& text, double lo, double hi, double* out) {
    double v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    // from_chars also reads "inf" and "nan". A NaN compares false with both bounds and would pass
    // the range test, hence isfinite.
    if (text.empty() || ec != std::errc() || p != end || !std::isfinite(v) || v < lo || v > hi) {
        // %g gives at most 13 characters, as in -1.23457e-308, so the range text fits easily.
        char range[80];
        std::snprintf(range, sizeof range, "%g to %g", lo, hi);
        return "'" + text + "' is not a number from " + range;
    }
    *out = v;
    return {};
}

const OptionParser::Option* OptionParser::find(const std::string& name) const {
    for (const Option& o : options_)
        if (o.name == name) return &o;
    return nullptr;
}

// Values are stored as they are met, so a misuse found late leaves the earlier options already
// written. The argument list starts afresh on each call.
OptionParser::Outcome OptionParser::parseQuietly(int argc, char** argv, size_t minArgs, size_t maxArgs,
                                                 std::string* message) {
    args_.clear();
    auto misuse = [&](const std::string& why) {
        *message = misuseText(why);
        return Outcome::Misuse;
    };
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An empty word and a lone "-" count as arguments. "-5" is looked up as an option, so a
        // negative argument has to follow "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            args_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Only the first '=' splits: "--name=a=b" gives the value "a=b". Without one, eq is npos
        // and substr returns the whole word.
        const size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        // Answered on the spot: later words are not looked at and the argument count is not
        // checked, but a misuse earlier on the line wins.
        if (name == "--help" || name == "-h" || name == "--version") {
            if (eq != std::string::npos) return misuse(name + " takes no value");
            *message = name == "--version" ? versionText() : helpText();
            return name == "--version" ? Outcome::Version : Outcome::Help;
        }
        const Option* o = find(name);
        if (!o) return misuse("unknown option '" + name + "'");
        if (o->flag) {
            if (eq != std::string::npos) return misuse(name + " takes no value");
            *o->flag = true;
            continue;
        }
        std::string value;
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (i + 1 < argc) {
            // The next word is the value whatever it looks like, even "--help" or "-5"; advancing
            // i keeps the loop from reading it again.
            value = argv[++i];
        } else {
            return misuse(name + " needs a value (" + o->valueName + ")");
        }
        if (std::string why = o->read(value); !why.empty()) return misuse(name + ": " + why);
    }
    if (args_.size() < minArgs) return misuse(args_.empty() ? "arguments missing" : "too few arguments");
    // With maxArgs 2 and three arguments this names args_[2], the first one too many.
    if (args_.size() > maxArgs) return misuse("unexpected argument '" + args_[maxArgs] + "'");
    return Outcome::Go;
}

int OptionParser::parse(int argc, char** argv, size_t minArgs, size_t maxArgs) {
    std::string message;
    switch (parseQuietly(argc, argv, minArgs, maxArgs, &message)) {
    case Outcome::Go: return -1;
    case Outcome::Help:
    case Outcome::Version: std::fputs(message.c_str(), stdout); return 0;
    case Outcome::Misuse: break;
    }
    std::fputs(message.c_str(), stderr);
    return 2;
}

// The seven spaces match the width of "usage: ", which lines up the further forms under the first.
std::string OptionParser::usageLines() const {
    std::string u;
    for (size_t i = 0; i < usages_.size(); ++i) {
        u += i == 0 ? "usage: " : "       ";
        u += program_;
        if (!options_.empty() && i == 0) u += " [options]";
        if (!usages_[i].empty()) u += " " + usages_[i];
        u += "\n";
    }
    return u;
}

std::string OptionParser::misuseText(const std::string& message) const {
    return program_ + ": " + message + "\n" + usageLines() + "Try '" + program_ + " --help' for more.\n";
}

int OptionParser::misuse(const std::string& message) const {
    std::fputs(misuseText(message).c_str(), stderr);
    return 2;
}

std::string OptionParser::helpText() const {
    std::string h = usageLines();
    if (!about_.empty()) h += about_ + "\n";
    h += "options:\n";
    auto line = [&h](const std::string& left, const std::string& help) {
        std::string l = "  " + left;
        // "  --align N" is 11 characters and is padded to 24; a left part of 22 or more fills the
        // column, so its help starts on the next line.
        if (l.size() < 24) l.resize(24, ' ');
        else l += "\n" + std::string(24, ' ');
        // Continuation lines of the help keep to the same column.
        for (char c : help) {
            l += c;
            if (c == '\n') l += std::string(24, ' ');
        }
        h += l + "\n";
    };
    for (const Option& o : options_) line(o.flag ? o.name : o.name + " " + o.valueName, o.help);
    line("--help", "print this text");
    line("--version", "print the version");
    if (!epilog_.empty()) h += epilog_ + (epilog_.back() == '\n' ? "" : "\n");
    return h;
}

std::string OptionParser::versionText() const {
    return program_ + " (" + HostProjectName() + ") " + HostProjectVersion() + "\n";
}

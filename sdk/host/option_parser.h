#pragma once
// The one command-line style of every program and tool:
//   --opt value and --opt=value; options and arguments in any order; "--"
//   ends the options; --help (or -h) prints the help on standard output and
//   exits 0; --version prints the project's version and exits 0; misuse (an
//   unknown option, a missing value, a value that is not wholly a number in
//   range, a wrong count of arguments) prints a message and the usage lines
//   on standard error and exits 2.
//
//   OptionParser p("pkgbuild", "MANIFEST OUTPUT", "writes a package from a text manifest");
//   p.number("--align", "N", 1, 4096, &align, "block size");
//   if (int status = p.parse(argc, argv, 2, 2); status >= 0) return status;
//   const auto& args = p.arguments();
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

// The project's name and version, as --version prints them.
const char* HostProjectName();
const char* HostProjectVersion();

class OptionParser {
public:
    // Reads a value; returns an empty text when it is good, else why it is not.
    using Reader = std::function<std::string(const std::string& value)>;

    static constexpr size_t kAny = std::numeric_limits<size_t>::max();

    // `arguments` names the arguments for the usage line ("MANIFEST OUTPUT");
    // `about` is the line of help that follows it.
    OptionParser(std::string program, std::string arguments, std::string about = {});

    // A further usage line, for programs with several forms ("list IMAGE").
    void usage(std::string arguments);
    // Text printed after the options in --help.
    void epilog(std::string text);

    void flag(std::string name, bool* out, std::string help);
    void text(std::string name, std::string valueName, std::string* out, std::string help);
    void option(std::string name, std::string valueName, Reader read, std::string help);
    // A whole decimal number from lo to hi.
    template <typename T>
    void number(std::string name, std::string valueName, T lo, T hi, T* out, std::string help) {
        static_assert(std::is_integral_v<T>);
        option(std::move(name), std::move(valueName), [lo, hi, out](const std::string& v) {
            long long n = 0;
            std::string why = ParseWhole(v, static_cast<long long>(lo), static_cast<long long>(hi), &n);
            if (why.empty()) *out = static_cast<T>(n);
            return why;
        }, std::move(help));
    }
    // A decimal number (fractions allowed) from lo to hi.
    void real(std::string name, std::string valueName, double lo, double hi, double* out, std::string help);

    enum class Outcome { Go, Help, Version, Misuse };
    // Parses without printing: `message` gets the help, version or misuse text.
    // Between minArgs and maxArgs arguments must remain once the options are taken.
    Outcome parseQuietly(int argc, char** argv, size_t minArgs, size_t maxArgs, std::string* message);
    // Parses and prints what parseQuietly says. Returns -1 when the program
    // goes on, else the status main returns.
    int parse(int argc, char** argv, size_t minArgs = 0, size_t maxArgs = 0);

    // The arguments left once the options are taken, in their order.
    const std::vector<std::string>& arguments() const { return args_; }

    // For misuse the program finds itself (an unknown command word): prints
    // the message and the usage lines on standard error and returns 2.
    int misuse(const std::string& message) const;
    std::string misuseText(const std::string& message) const;

    std::string helpText() const;
    std::string versionText() const;
    const std::string& program() const { return program_; }

    // "" when `text` is wholly a decimal number from lo to hi, else why not.
    static std::string ParseWhole(const std::string& text, long long lo, long long hi, long long* out);
    static std::string ParseReal(const std::string& text, double lo, double hi, double* out);

private:
    struct Option {
        std::string name, valueName, help;
        bool* flag = nullptr;
        Reader read;
    };
    const Option* find(const std::string& name) const;
    std::string usageLines() const;

    std::string program_;
    std::vector<std::string> usages_;
    std::string about_, epilog_;
    std::vector<Option> options_;
    std::vector<std::string> args_;
};

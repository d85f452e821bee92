/*
 * Checks the option parser through one made-up tool with a flag, a text, a whole number and a real
 * number. ParseArgs sets up a new parser for each command line, and Parsed brings back the
 * outcome, the text meant for the user, the plain arguments and the values stored. The tests then
 * go through accepted forms, the exact wording for misuse, and the help and version texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/host/option_parser.h"

namespace {

// The starting values differ from zero for count and size, and an option that is not given leaves
// them as they are.
struct Parsed {
    OptionParser::Outcome outcome;
    std::string message;
    std::vector<std::string> args;
    bool fast = false;
    std::string name;
    int count = 7;
    double size = 1;
};

// The parser writes through pointers into r, so r has to exist before the options are declared. Up
// to two plain arguments are allowed unless the caller says otherwise.
Parsed ParseArgs(std::vector<std::string> argv, size_t minArgs = 0, size_t maxArgs = 2) {
    Parsed r;
    OptionParser p("tool", "IN [OUT]", "does a thing");
    p.flag("--fast", &r.fast, "go fast");
    p.text("--name", "NAME", &r.name, "a name");
    p.number("--count", "N", 1, 100, &r.count, "how many");
    p.real("--size", "S", 0.5, 64, &r.size, "how big");
    argv.insert(argv.begin(), "tool");
    // Taken only after the tool's name is inserted, because the insertion moves the strings.
    std::vector<char*> ptrs;
    for (auto& a : argv) ptrs.push_back(a.data());
    // The quiet form hands its text back in message, where the tests can compare it.
    r.outcome = p.parseQuietly(int(ptrs.size()), ptrs.data(), minArgs, maxArgs, &r.message);
    r.args = p.arguments();
    return r;
}

TEST(OptionParser, TakesBothValueFormsAndArgumentsAnywhere) {
    // Options and plain arguments are mixed on purpose; a and b must keep their order with the
    // options taken out.
    Parsed r = ParseArgs({"a", "--name", "x y", "--count=12", "b", "--fast", "--size=2.5"});
    ASSERT_EQ(r.outcome, OptionParser::Outcome::Go) << r.message;
    EXPECT_EQ(r.args, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(r.name, "x y");
    EXPECT_EQ(r.count, 12);
    EXPECT_TRUE(r.fast);
    EXPECT_DOUBLE_EQ(r.size, 2.5);
    // "--" ends the options; "-" alone is an argument.
    r = ParseArgs({"--", "--fast", "-"});
    ASSERT_EQ(r.outcome, OptionParser::Outcome::Go) << r.message;
    EXPECT_EQ(r.args, (std::vector<std::string>{"--fast", "-"}));
    EXPECT_FALSE(r.fast);
    // An empty value is a value.
    r = ParseArgs({"--name="});
    EXPECT_EQ(r.outcome, OptionParser::Outcome::Go);
    EXPECT_EQ(r.name, "");
}

TEST(OptionParser, MisuseNamesTheFault) {
    // first is only the first line of the message. A leading space is refused rather than skipped,
    // the 20-digit number is too large for common integer types, and nan needs care because it
    // compares false with both bounds. The third plain argument exceeds the maximum of two.
    const struct {
        std::vector<std::string> argv;
        const char* first;
    } cases[] = {
        {{"--bogus"}, "tool: unknown option '--bogus'\n"},
        {{"-x"}, "tool: unknown option '-x'\n"},
        {{"--name"}, "tool: --name needs a value (NAME)\n"},
        {{"--count"}, "tool: --count needs a value (N)\n"},
        {{"--count", "12x"}, "tool: --count: '12x' is not a whole number from 1 to 100\n"},
        {{"--count=0"}, "tool: --count: '0' is not a whole number from 1 to 100\n"},
        {{"--count", "101"}, "tool: --count: '101' is not a whole number from 1 to 100\n"},
        {{"--count", ""}, "tool: --count: '' is not a whole number from 1 to 100\n"},
        {{"--count", " 5"}, "tool: --count: ' 5' is not a whole number from 1 to 100\n"},
        {{"--count", "99999999999999999999"},
         "tool: --count: '99999999999999999999' is not a whole number from 1 to 100\n"},
        {{"--size", "nan"}, "tool: --size: 'nan' is not a number from 0.5 to 64\n"},
        {{"--size", "65"}, "tool: --size: '65' is not a number from 0.5 to 64\n"},
        {{"--fast=1"}, "tool: --fast takes no value\n"},
        {{"--help=x"}, "tool: --help takes no value\n"},
        {{"a", "b", "c"}, "tool: unexpected argument 'c'\n"},
    };
    for (const auto& c : cases) {
        Parsed r = ParseArgs(c.argv);
        EXPECT_EQ(r.outcome, OptionParser::Outcome::Misuse) << c.first;
        // Each fault is followed by the same two lines, so the whole message can be compared.
        EXPECT_EQ(r.message, std::string(c.first) + "usage: tool [options] IN [OUT]\nTry 'tool --help' for more.\n");
    }
    // With a minimum of one, an empty command line is misuse too.
    Parsed r = ParseArgs({}, 1, 2);
    EXPECT_EQ(r.outcome, OptionParser::Outcome::Misuse);
    EXPECT_EQ(r.message.substr(0, r.message.find('\n')), "tool: arguments missing");
}

TEST(OptionParser, HelpAndVersion) {
    // Help ends the parsing at once, so the unknown option behind it is not reported.
    Parsed r = ParseArgs({"a", "--help", "--bogus"});
    EXPECT_EQ(r.outcome, OptionParser::Outcome::Help);
    // Options are listed in the order they were declared, and the parser adds help and version at
    // the end by itself.
    EXPECT_EQ(r.message,
              "usage: tool [options] IN [OUT]\n"
              "does a thing\n"
              "options:\n"
              "  --fast                go fast\n"
              "  --name NAME           a name\n"
              "  --count N             how many\n"
              "  --size S              how big\n"
              "  --help                print this text\n"
              "  --version             print the version\n");
    EXPECT_EQ(ParseArgs({"-h"}).outcome, OptionParser::Outcome::Help);
    r = ParseArgs({"--version"});
    EXPECT_EQ(r.outcome, OptionParser::Outcome::Version);
    EXPECT_EQ(r.message, std::string("tool (") + HostProjectName() + ") " + HostProjectVersion() + "\n");
    // A version of 0 would satisfy the comparison above, so it is ruled out separately.
    EXPECT_STRNE(HostProjectVersion(), "0");
}

}  // namespace

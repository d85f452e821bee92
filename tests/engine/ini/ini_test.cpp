/*
 * Runs texts through the ini parser and checks the keys, values and sections it records and the
 * lookups made on them. The parser works inside the caller's buffer: it writes terminators there
 * and hands out pointers into it, so the buffer has to live as long as the result. A helper
 * therefore keeps text and result together and surrounds the text with guard bytes. The memory
 * system is started once, before the first test runs.
 */
#include "engine/ini/xIni.h"

#include "engine/memory/xMemMgr.h"
#include "platform/memory/iHeapHooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class PlatformHeap : public ::testing::Environment {
public:
    void SetUp() override {
        xMemInit();
        ConsoleInitMemorySystem(&MemoryFunctions);
    }
};
// The initialiser registers the environment before main starts, and the test framework then owns
// the object and calls its SetUp ahead of the first test.
const auto* const kHeap = ::testing::AddGlobalTestEnvironment(new PlatformHeap);

// The text in a heap buffer of exactly its length (no terminator), with four
// guard bytes on either side that parsing must leave alone.
class IniText {
public:
    // The guards are blanks and tabs, the very characters trimming skips, so a trim that runs past
    // either end of the text would go on into them and leave a mark.
    explicit IniText(const std::string& text) : size_(text.size()), bytes_(new char[text.size() + 8]) {
        std::memset(bytes_.get(), ' ', 4);
        std::memcpy(bytes_.get() + 4, text.data(), text.size());
        std::memset(bytes_.get() + 4 + size_, '\t', 4);
        ini_ = xIniParse(bytes_.get() + 4, static_cast<int32_t>(size_));
    }
    // Destroys the result while the buffer its keys and values point into still exists.
    ~IniText() { xIniDestroy(ini_); }
    xIniFile* ini() const { return ini_; }
    bool guardsIntact() const {
        for (size_t i = 0; i < 4; ++i)
            if (bytes_[i] != ' ' || bytes_[4 + size_ + i] != '\t') return false;
        return true;
    }
    // Reads through the result without a check, so a test has to assert that it is not null first.
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < ini_->NumValues; ++i) out.push_back(ini_->Values[i].tok);
        return out;
    }
    std::vector<std::string> values() const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < ini_->NumValues; ++i) out.push_back(ini_->Values[i].val);
        return out;
    }

private:
    size_t size_;
    std::unique_ptr<char[]> bytes_;
    xIniFile* ini_ = nullptr;
};

struct GrammarCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    const char* text;
    std::vector<std::string> keys;
    std::vector<std::string> values;
};

class IniGrammar : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(IniGrammar, KeysAndValuesInFileOrder) {
    const GrammarCase& c = GetParam();
    IniText t(c.text);
    ASSERT_NE(t.ini(), nullptr);
    EXPECT_EQ(t.keys(), c.keys);
    EXPECT_EQ(t.values(), c.values);
    EXPECT_TRUE(t.guardsIntact());
}

// A # starts a comment at the head of a line or within a value, but stays part of a key. Quotes
// give no protection: 'x # y' is cut to 'x. The first = splits the line, so path=a=b has the value
// a=b. A line without =, with an empty key or with a bracket is no value and takes no index.
INSTANTIATE_TEST_SUITE_P(
    Lines, IniGrammar,
    ::testing::Values(
        GrammarCase{"NoLineBreak", "BOOT=HB01", {"BOOT"}, {"HB01"}},
        GrammarCase{"EndsWithBreak", "a=1\nb=2\n", {"a", "b"}, {"1", "2"}},
        GrammarCase{"CrLfAndLoneCrAndLf", "a=1\r\nb=2\rc=3\nd=4", {"a", "b", "c", "d"}, {"1", "2", "3", "4"}},
        GrammarCase{"BlanksAndComment", " \t key \t=  some value  # why\n", {"key"}, {"some value"}},
        GrammarCase{"CommentLines", "# all\n#a=1\n   # b=2\nc=3", {"c"}, {"3"}},
        GrammarCase{"HashBeforeEqualsStaysInKey", "a#b=1", {"a#b"}, {"1"}},
        GrammarCase{"OnlyFirstEqualsSplits", "path=a=b", {"path"}, {"a=b"}},
        GrammarCase{"EmptyValue", "a=\nb=   \nc= # none", {"a", "b", "c"}, {"", "", ""}},
        GrammarCase{"QuotesStayInValue", "name = \"two words\"\nq='x # y'", {"name", "q"}, {"\"two words\"", "'x"}},
        GrammarCase{"MalformedLinesSkipped", "noequals\n=5\n   =6\n[open\n[]\n[  ]\nk=v", {"k"}, {"v"}},
        GrammarCase{"EmptyText", "", {}, {}},
        GrammarCase{"OnlyBreaks", "\r\n\n\r", {}, {}},
        GrammarCase{"BlankOnlyLastLine", "a=1\n \t ", {"a"}, {"1"}}),
    [](const ::testing::TestParamInfo<GrammarCase>& info) { return std::string(info.param.name); });

// The value top=0 comes before any section and takes index 0, so General starts at 1. The unclosed
// [broken line neither starts a section nor ends the one before it.
TEST(Ini, SectionsRecordTrimmedNamesFirstIndexAndCount) {
    IniText t("top=0\n[ General ] trailing text\na=1\nb=2\n[broken\n[Second]\nc=3\n[Empty]\n");
    ASSERT_NE(t.ini(), nullptr);
    const xIniFile* ini = t.ini();
    ASSERT_EQ(ini->NumSections, 3);
    EXPECT_STREQ(ini->Sections[0].sec, "General");
    EXPECT_EQ(ini->Sections[0].first, 1);
    EXPECT_EQ(ini->Sections[0].count, 2);
    EXPECT_STREQ(ini->Sections[1].sec, "Second");
    EXPECT_EQ(ini->Sections[1].first, 3);
    EXPECT_EQ(ini->Sections[1].count, 1);
    EXPECT_STREQ(ini->Sections[2].sec, "Empty");
    // An empty section at the end has a first index of 4, one past the last value, so its count
    // has to be looked at before the index is used.
    EXPECT_EQ(ini->Sections[2].first, 4);
    EXPECT_EQ(ini->Sections[2].count, 0);
    EXPECT_EQ(ini->NumValues, 4);
}

// The key speed occurs three times, once under another section, and the lookups settle on index 0.
TEST(Ini, LookupsIgnoreCaseAndSectionsAndTakeTheFirst) {
    IniText t("Speed = 1.5 # first\nspeed=2\n[Other]\nSPEED=3\nCount=42\nName=Wexley\nbad=x9\n");
    const xIniFile* ini = t.ini();
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(xIniGetIndex(ini, "sPeEd"), 0);
    EXPECT_FLOAT_EQ(xIniGetFloat(ini, "SPEED", 9.0f), 1.5f);
    EXPECT_EQ(xIniGetInt(ini, "count", -1), 42);
    EXPECT_STREQ(xIniGetString(ini, "name", nullptr), "Wexley");
    // The key exists, so the default 7 is not used, and text that does not begin with a number
    // reads as 0. In the same way 1.5 read as an integer gives 1.
    EXPECT_EQ(xIniGetInt(ini, "bad", 7), 0);
    EXPECT_EQ(xIniGetInt(ini, "speed", 7), 1);
}

TEST(Ini, MissingKeysGiveTheDefault) {
    IniText t("a=1\n");
    const char* def = "default";
    EXPECT_EQ(xIniGetIndex(t.ini(), "b"), -1);
    EXPECT_EQ(xIniGetInt(t.ini(), "b", -17), -17);
    EXPECT_EQ(xIniGetFloat(t.ini(), "b", 0.25f), 0.25f);
    // Compares the pointers: the caller gets its own default back, not a copy.
    EXPECT_EQ(xIniGetString(t.ini(), "b", def), def);
    EXPECT_EQ(xIniGetString(t.ini(), "b", nullptr), nullptr);
    EXPECT_EQ(xIniGetInt(nullptr, "a", 5), 5);
}

// A value is ended by overwriting the line break after it. The last line here has no break and no
// room behind it, so its text is kept in tail instead.
TEST(Ini, KeysAndValuesPointIntoTheTextExceptTheLastLine) {
    std::string text = "a=1\nlast=2";
    std::vector<char> buf(text.begin(), text.end());
    xIniFile* ini = xIniParse(buf.data(), static_cast<int32_t>(buf.size()));
    ASSERT_NE(ini, nullptr);
    ASSERT_EQ(ini->NumValues, 2);
    EXPECT_EQ(ini->Values[0].tok, buf.data());
    // In a=1 the key is at offset 0 and the value at offset 2, with the break at offset 3 turned
    // into the terminator.
    EXPECT_EQ(ini->Values[0].val, buf.data() + 2);
    EXPECT_EQ(ini->Values[1].tok, ini->tail);
    EXPECT_EQ(buf[3], '\0');  // the last break
    xIniDestroy(ini);
}

// A key or value that trims to nothing must not write in front of its text:
// here the key of the very first line is empty and blanks lie before the text.
TEST(Ini, EmptyKeysAndValuesWriteNothingBeforeTheirText) {
    // The texts cover an empty key, a key of one tab, a value of one tab, and a line where both
    // are empty.
    for (const char* text : {"=5\nk=1", "\t=\nk=1", "k=\t", "="}) {
        IniText t(text);
        ASSERT_NE(t.ini(), nullptr) << text;
        EXPECT_TRUE(t.guardsIntact()) << text;
    }
}

// Lone CRs and lone LFs in one text: more lines than either count alone.
TEST(Ini, MixedLoneBreaksAllFit) {
    std::string text;
    // Even numbers end in LF and odd ones in CR, 25 of each, so room counted from one kind would
    // hold half of the 50 values.
    for (int i = 0; i < 50; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + (i % 2 ? "\r" : "\n");
    IniText t(text);
    ASSERT_NE(t.ini(), nullptr);
    EXPECT_EQ(t.ini()->NumValues, 50);
    EXPECT_EQ(xIniGetInt(t.ini(), "k49", -1), 49);
}

TEST(Ini, ExactlyLengthBytesAreRead) {
    char text[] = "a=1\nb=2XYZ";
    // The 7 bytes are a=1, the break and b=2. The X right behind them must be neither read as part
    // of the value nor overwritten by a terminator.
    xIniFile* ini = xIniParse(text, 7);
    ASSERT_NE(ini, nullptr);
    EXPECT_STREQ(xIniGetString(ini, "b", nullptr), "2");
    EXPECT_EQ(text[7], 'X');
    xIniDestroy(ini);
}

TEST(Ini, UnusableArgumentsGiveNull) {
    EXPECT_EQ(xIniParse(nullptr, 5), nullptr);
    char t[] = "a=1";
    EXPECT_EQ(xIniParse(t, -1), nullptr);
    // No text at all is valid when the length is 0. It gives an empty result that still has to be
    // destroyed.
    xIniFile* empty = xIniParse(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->NumValues, 0);
    xIniDestroy(empty);
}

}  // namespace

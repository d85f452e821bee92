// Damaged packages: each is refused or read in part, with a message, and
// nothing reads or writes outside its buffers.
#include "engine/package/xpkrsvc.h"

#include "tests/support/pkg_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using testpkg::Asset;
using testpkg::FindCode;
using testpkg::GetU32;
using testpkg::PutU32;
using Bytes = std::vector<uint8_t>;

// These match the ids BasePackage gives its assets. The test finds the expected bytes of an id at
// assets[id - 1], so ids must stay 1 to 4, in table order.
constexpr uint32_t kIds[] = {1, 2, 3, 4};

// Builds the intact file that each case then damages. Layers name assets by index, not id: {0, 1,
// 2} puts ids 1, 2 and 3 in the first layer, and {3} leaves id 4 alone in the second. A caller
// that passes `assets` gets the specs with their data, to compare with what is loaded.
Bytes BasePackage(std::vector<pkgtool::AssetSpec>* assets = nullptr) {
    pkgtool::PackageSpec spec;
    spec.assets = {Asset(1, "TEXT", 100), Asset(2, "TEXT", 300, 4), Asset(3, "TEXT", 50), Asset(4, "MODL", 900)};
    spec.layers = {pkgtool::LayerSpec{0, {0, 1, 2}}, pkgtool::LayerSpec{0, {3}}};
    if (assets) *assets = spec.assets;
    return testpkg::Build(spec);
}

// Offset of the data of the nth chunk of that code, counting from 0. The 8 skips the code and the
// size, so Ahdr(b, n) - 4 is the chunk's size field. Within an AHDR's data the cases use +8 for
// the offset, +12 for the size and +16 for the plus bytes.
size_t Ahdr(const Bytes& b, int n) { return FindCode(b, "AHDR", n) + 8; }
size_t Lhdr(const Bytes& b, int n) { return FindCode(b, "LHDR", n) + 8; }
size_t Pcnt(const Bytes& b) { return FindCode(b, "PCNT") + 8; }

struct Case {
    const char* what;
    // Edits the intact bytes in place and may shorten them. Offsets are looked up in the file
    // while its headers are still whole.
    std::function<void(Bytes&)> damage;
    // True in every row, even for files that do not start with QAVA: those open too, with version
    // -1 and no records.
    bool opens;
    // Counts records kept in the table, whether or not their bytes could be loaded.
    int32_t records;               // asset records in the table
    // An id left out here may still be found; then only its size is checked against the file's.
    std::set<uint32_t> loaded;     // ids whose bytes must come back intact
    const char* message;           // a line opening or loading must report; "" for none at all
    int32_t version = 0xA000F;     // what opening reports
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// The offsets and byte counts in the messages follow from BasePackage's layout, so a change to its
// assets or layers moves them. Cutting at Ahdr(b, 2) + 6, for example, leaves a chunk at offset
// 288 whose data starts at 296: it claims 54 bytes and has 6.
const Case kCases[] = {
    {"cut inside the layer table", [](Bytes& b) { b.resize(Lhdr(b, 1)); }, true, 4, {},
     "package: chunk 4C484452 at offset 472 claims 24 bytes, only 0 remain; walk stopped there"},
    {"cut inside the asset table", [](Bytes& b) { b.resize(Ahdr(b, 2) + 6); }, true, 3, {},
     "package: chunk 41484452 at offset 288 claims 54 bytes, only 6 remain; walk stopped there"},
    {"cut inside the data", [](Bytes& b) { b.resize(GetU32(b, Ahdr(b, 3) + 8) + 100); }, true, 4, {1, 2, 3},
     "package bad.qav: asset 00000004 lies past the end of the file; left empty"},
    {"cut to nothing", [](Bytes& b) { b.resize(6); }, true, 0, {},
     "package bad.qav: does not start with QAVA; no table of contents", -1},
    {"first chunk is not QAVA", [](Bytes& b) { std::memcpy(&b[0], "PACK", 4); }, true, 0, {},
     "package bad.qav: does not start with QAVA; no table of contents", -1},
    {"chunk size past its parent", [](Bytes& b) { PutU32(b, Ahdr(b, 1) - 4, 0x00100000); }, true, 2, {1},
     "package: chunk 41484452 at offset 226 claims 1048576 bytes, only 178 remain; walk stopped there"},
    {"chunk size past the file", [](Bytes& b) { PutU32(b, FindCode(b, "DICT") + 4, 0xFFFFFFF0); }, true, 4, {1, 2, 3, 4},
     "package: chunk 44494354 at offset 136 claims 4294967280 bytes, only 4880 remain; walk stopped there"},
    {"fewer assets counted than recorded", [](Bytes& b) { PutU32(b, Pcnt(b), 2); }, true, 2, {1, 2},
     "package bad.qav: more asset records than the 2 counted; the rest are ignored"},
    {"no assets counted", [](Bytes& b) { PutU32(b, Pcnt(b), 0); }, true, 0, {},
     "package bad.qav: more asset records than the 0 counted; the rest are ignored"},
    {"more assets counted than the file holds", [](Bytes& b) { PutU32(b, Pcnt(b), 0x7FFFFFFF); }, true, 4, {1, 2, 3, 4},
     "package bad.qav: counts 2147483647 assets, 2 layers: more than the file can hold"},
    {"negative asset count", [](Bytes& b) { PutU32(b, Pcnt(b), 0x80000000); }, true, 0, {},
     "package bad.qav: counts -2147483648 assets, 2 layers: more than the file can hold"},
    {"fewer layers counted than recorded", [](Bytes& b) { PutU32(b, Pcnt(b) + 4, 1); }, true, 4, {1, 2, 3},
     "package bad.qav: more layer records than the 1 counted; the rest are ignored"},
    {"no layers counted", [](Bytes& b) { PutU32(b, Pcnt(b) + 4, 0); }, true, 4, {},
     "package bad.qav: more layer records than the 0 counted; the rest are ignored"},
    {"layer names an unknown asset", [](Bytes& b) { PutU32(b, Lhdr(b, 0) + 12, 0xBADBAD); }, true, 4, {1, 3, 4},
     "package bad.qav: layer 0 names asset 00BADBAD, which is not in the table; skipped"},
    {"layer asset count beyond its record", [](Bytes& b) { PutU32(b, Lhdr(b, 0) + 4, 0x40000000); }, true, 4, {1, 2, 3},
     "package bad.qav: layer 0 names asset 4C444247, which is not in the table; skipped"},
    {"asset offset past the end of the file", [](Bytes& b) { PutU32(b, Ahdr(b, 2) + 8, 0x7FFFFF00); }, true, 4, {1, 2, 4},
     "package bad.qav: asset 00000003 lies past the end of the file; left empty"},
    {"first asset of a layer past the end of the file",
     [](Bytes& b) { PutU32(b, Ahdr(b, 0) + 8, 0x7FFFFF00); }, true, 4, {2, 3, 4},
     "package bad.qav: asset 00000001 lies past the end of the file; left empty"},
    {"asset size past the end of the file", [](Bytes& b) { PutU32(b, Ahdr(b, 1) + 12, 0x7FFFFFFF); }, true, 4, {1, 3, 4},
     "package bad.qav: asset 00000002 lies past the end of the file; left empty"},
    {"asset outside its layer's block",
     [](Bytes& b) { PutU32(b, Ahdr(b, 2) + 8, GetU32(b, Ahdr(b, 3) + 8)); }, true, 4, {1, 2, 4},
     "package bad.qav: asset 00000003 lies outside its layer's block; left empty"},
    {"asset before its layer's base", [](Bytes& b) { PutU32(b, Ahdr(b, 2) + 8, 64); }, true, 4, {1, 2, 4},
     "package bad.qav: asset 00000003 lies outside its layer's block; left empty"},
    {"negative plus bytes", [](Bytes& b) { PutU32(b, Ahdr(b, 0) + 16, 0x80000000); }, true, 4, {1, 4}, ""},
    {"asset in two layers", [](Bytes& b) { PutU32(b, Lhdr(b, 1) + 8, 1); }, true, 4, {1, 2, 3},
     "package bad.qav: asset 00000001 is in layers 0 and 1; kept in the first"},
    {"layer names one asset twice", [](Bytes& b) { PutU32(b, Lhdr(b, 0) + 12, 1); }, true, 4, {1, 3, 4},
     "package bad.qav: asset 00000001 is in layers 0 and 0; kept in the first"},
    {"text without its terminator",
     [](Bytes& b) {
         // Both texts of the first debug record lose their terminators.
         size_t adbg = FindCode(b, "ADBG");
         // The data starts at adbg + 8 and its length stands at adbg + 4. The loop passes over the
         // first four and the last four data bytes: for a length of 20 it runs from adbg + 12 to
         // adbg + 23.
         size_t end = adbg + 8 + GetU32(b, adbg + 4) - 4;
         for (size_t i = adbg + 12; i < end; ++i)
             if (b[i] == 0) b[i] = 'x';
     },
     true, 4, {1, 2, 3, 4}, ""},
};

class DamagedPackage : public ::testing::TestWithParam<Case> {
protected:
    // The mark is taken before the push, so popping back to it in TearDown also drops whatever a
    // case left pushed above it.
    void SetUp() override {
        testpkg::InitMemoryOnce();
        disc_ = testdisc::MakeDisc("damaged");
        mark_ = xMemGetBase();
        xMemPushBase();
    }
    // Pending reads are served first, since they may still write into memory that the pop gives
    // back.
    void TearDown() override {
        while (DVDPendingReads() > 0) iFileAsyncService();
        xMemPopBase(mark_);
    }
    std::string disc_;
    int32_t mark_ = 0;
};

TEST_P(DamagedPackage, IsReadInPartOrRefused) {
    const Case& c = GetParam();
    std::vector<pkgtool::AssetSpec> assets;
    Bytes bytes = BasePackage(&assets);
    c.damage(bytes);
    testdisc::WriteFile(disc_, "bad.qav", bytes);
    int32_t ver = 0;
    // Capturing starts before the open, so the report holds the messages of both opening and
    // loading.
    testing::internal::CaptureStderr();
    // No asset type table is passed, so no read callback changes the data and loaded bytes can be
    // compared directly with the builder's.
    st_PACKER_READ_DATA* pr = PKR_ReadInit(nullptr, "bad.qav", 0, &ver, nullptr);
    const int loadSteps = pr ? testpkg::LoadAll() : 0;
    const std::string report = testing::internal::GetCapturedStderr();
    // The newlines on both sides make the message match a whole line, the first line of the report
    // included; part of a longer line does not count.
    if (*c.message)
        EXPECT_NE(("\n" + report).find("\n" + std::string(c.message) + "\n"), std::string::npos) << report;
    else
        EXPECT_EQ(report, "");
    ASSERT_EQ(pr != nullptr, c.opens);
    if (!pr) return;
    EXPECT_EQ(pr->asslist.cnt, c.records);
    EXPECT_EQ(ver, c.version);
    // Bounds the work: damage must not keep the loader stepping without an end.
    EXPECT_LT(loadSteps, 100000);
    for (uint32_t id : kIds) {
        const void* p = PKR_FindAsset(pr, id);
        if (c.loaded.count(id)) {
            EXPECT_NE(p, nullptr) << id;
            if (!p) continue;
            const auto& want = assets[id - 1].data;
            EXPECT_EQ(PKR_GetAssetSize(pr, id), want.size());
            EXPECT_EQ(std::memcmp(p, want.data(), want.size()), 0) << id;
        } else if (p) {
            // Whatever else is found must lie inside memory the reader owns.
            EXPECT_LE(PKR_GetAssetSize(pr, id), uint32_t(bytes.size()));
        }
    }
    PKR_ReadDone(pr);
    // Once the package is closed, no loading work may remain from it.
    EXPECT_EQ(PKRLoadStep(0), 0);
}

// Test names may hold only letters, digits and underscores, so "cut to nothing" becomes
// "cut_to_nothing". Names must also be unique: two cases that differ only in punctuation would
// clash. The cast keeps std::isalnum from getting a negative value.
INSTANTIATE_TEST_SUITE_P(Table, DamagedPackage, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.what; *p; ++p) n += std::isalnum(uint8_t(*p)) ? *p : '_';
    return n;
});

} // namespace

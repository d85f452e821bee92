// Animation-table assets: the table a builder makes, bound to the asset's
// files, states and effects; damaged assets refused without a crash.
#include "game/asset/zAssetAnimTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/anim/xAnim.h"
#include "engine/asset/xstransvc.h"
#include "engine/util/xString.h"
#include "game/asset/zAssetTypes.h"
#include "tests/support/pkg_fixture.h"
#include "tools/common/anim_writer.h"
#include "tools/common/morph_writer.h"

namespace {

using animwrite::Atbl;
using animwrite::AtblEffect;
using animwrite::AtblFile;
using animwrite::AtblState;

// Writes animation-table assets in memory, reads them and checks the xAnimTable that comes out.
// Each test first loads a small package of animations, because the table reader looks them up by
// id in the asset service. It then alters the asset described by Basic() and hands the bytes to
// Read(), except where the package reader itself makes the table. Tests that need a builder of
// their own swap an entry of the global builder lists and put it back. The parameterized suite at
// the end damages a valid asset in one way per case and expects null.
constexpr uint32_t kWalk = 0x1001, kRun = 0x1002, kBig = 0x1003, kMissing = 0x1999;
constexpr uint32_t kAutoTable = 36;  // "Idle01" and "Anim02" to "Anim05"

// Gives all the bones the same two keys, the second at time 1 and moved by `to` along the first
// axis. The tests count on this: a bound file has to report two bones and a duration of 1.
std::vector<uint8_t> Slide(float to, size_t bones = 2) {
    animwrite::SkbAnim a;
    animwrite::BoneKey k0, k1;
    k1.time = 1.0f;
    k1.tran[0] = to;
    a.bones.assign(bones, {k0, k1});
    std::string error;
    return animwrite::skbAnimation(a, &error);
}

pkgtool::AssetSpec Data(uint32_t id, const char* type, std::vector<uint8_t> bytes) {
    pkgtool::AssetSpec s;
    s.id = id;
    s.type = testpkg::Code(type);
    s.data = std::move(bytes);
    s.align = 16;
    return s;
}

// The table TestBuilder made last, kept so that a test can tell by pointer that the reader
// returned that very table.
xAnimTable* gBuilt = nullptr;
xAnimTable* TestBuilder() {
    gBuilt = xAnimTableNew("test", nullptr, 0);
    xAnimTableNewState(gBuilt, "Stand", kAnimStateLoop, 0, 1, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                       nullptr, nullptr);
    return gBuilt;
}

class Atbls : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testpkg::InitMemoryOnce();
        // AtblDamaged inherits this function, so it runs again for that suite; the check keeps the
        // asset service from being started twice.
        if (g_straninit == 0) zAssetStartup();
    }
    void SetUp() override {
        disc_ = testdisc::MakeDisc("atbl");
        // Taken before the push, so that popping back to the mark also drops the level this test
        // adds.
        mark_ = xMemGetBase();
        xMemPushBase();
        xAnimInit();
    }
    void TearDown() override {
        xSTUnLoadScene(0, 0);
        while (DVDPendingReads() > 0) iFileAsyncService();
        // The pop comes after the unload and after the pending reads are drained, since a read
        // still in flight could otherwise write into memory already given back.
        xMemPopBase(mark_);
    }
    // A scene package: the animations in an animation layer, then the rest.
    void LoadScene(std::vector<pkgtool::AssetSpec> anims, std::vector<pkgtool::AssetSpec> rest = {}) {
        pkgtool::PackageSpec spec;
        pkgtool::LayerSpec animLayer{4, {}}, defaultLayer{0, {}};
        for (auto& a : anims) {
            // The size before the push is the index the asset is about to get. With two animations
            // and one table the layers list {0, 1} and {2}.
            animLayer.assets.push_back(uint32_t(spec.assets.size()));
            spec.assets.push_back(std::move(a));
        }
        for (auto& a : rest) {
            defaultLayer.assets.push_back(uint32_t(spec.assets.size()));
            spec.assets.push_back(std::move(a));
        }
        // The animation layer goes first so that its assets are there when a table in the second
        // layer is read and looks them up.
        spec.layers = {animLayer};
        if (!defaultLayer.assets.empty()) spec.layers.push_back(defaultLayer);
        testdisc::WriteFile(disc_, "AT/AT01.QAV", testpkg::Build(spec));
        const uint32_t sid = testpkg::Code("AT01");
        ASSERT_EQ(xSTPreLoadScene(sid, nullptr, XST_MAIN), 0xA000F);
        xSTQueueSceneAssets(sid, XST_MAIN);
        int guard = 0;
        // Steps until the load reports 1; the guard ends the loop after 10000 tries, so a stuck
        // load fails the test and does not hang it.
        while (xSTLoadStep(sid) < 1.0f && ++guard < 10000) {
        }
        xSTDisconnect(sid, XST_MAIN);
        xSTSwitchScene(sid, nullptr, nullptr);
    }
    void LoadWalkAndRun() { LoadScene({Data(kWalk, "ANIM", Slide(1)), Data(kRun, "ANIM", Slide(3))}); }

    xAnimTable* Read(const std::vector<uint8_t>& bytes) {
        // The copy dies when this function returns, while the tests go on using the table. A table
        // that still pointed into its asset bytes, for effect data say, would then be reading
        // freed memory.
        std::vector<uint8_t> copy(bytes);  // exactly the asset's bytes
        uint32_t out = 0;
        auto* t = static_cast<xAnimTable*>(ATBL_Read(nullptr, 0xA7B1, copy.data(), uint32_t(copy.size()), &out));
        if (t) {
            EXPECT_EQ(out, 28u);
        }
        return t;
    }

    // Walk (1 x 1) and a 2 x 1 grid of walk and run; Idle01 walks, Anim02
    // runs the grid at speed 2, and a state the builder does not know.
    static Atbl Basic() {
        // The references go in steps: a state names a file by index, the file names raws by index,
        // and a raw is an asset id. Anim02 has file 1, whose indices {0, 1} lead to kWalk and
        // kRun.
        Atbl a;
        a.selector = kAutoTable;
        a.raws = {kWalk, kRun};
        a.files = {AtblFile{0, 0, -1, 1, 1, {0}}, AtblFile{0, 0, -1, 2, 1, {0, 1}}};
        a.states = {AtblState{xStrHash("Idle01"), 0, 1.0f, 0, 0, {}}, AtblState{xStrHash("Anim02"), 1, 2.0f, 0, 0, {}},
                    AtblState{0xBADBAD, 1, 0.5f, 0, 0, {}}};
        return a;
    }

    std::string disc_;
    int32_t mark_ = 0;
};

TEST_F(Atbls, BuildsTheNamedTableAndBindsItsStates) {
    LoadWalkAndRun();
    xAnimTable* t = Read(animwrite::atblAsset(Basic()));
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "xEntAutoEventSimple");
    xAnimState* idle = xAnimTableGetState(t, "Idle01");
    xAnimState* anim2 = xAnimTableGetState(t, "Anim02");
    ASSERT_NE(idle->data, nullptr);
    EXPECT_EQ(idle->data->boneCount, 2);
    EXPECT_FLOAT_EQ(idle->data->duration, 1.0f);
    EXPECT_EQ(anim2->data->flags & kAnimFileBilinear, kAnimFileBilinear);
    // Entry 1 of the grid is raw 1, so this fails if the indices are bound in the wrong order.
    EXPECT_EQ(anim2->data->rawData[1], xSTFindAsset(kRun, nullptr));
    EXPECT_EQ(anim2->speed, 2.0f);
    EXPECT_EQ(t->skelMask, 1u);
    // Unknown to the builder: a state of its own that goes back to the start.
    xAnimState* debug = xAnimTableGetState(t, "Debug00");
    ASSERT_NE(debug, nullptr);
    // Both states name file 1, and the equal pointers show that they share one xAnimFile.
    EXPECT_EQ(debug->data, anim2->data);
    EXPECT_EQ(debug->speed, 0.5f);
    EXPECT_EQ(debug->userFlags, 0x80000000u);
    EXPECT_EQ(debug->flags, uint32_t(kAnimStateDefault));
    EXPECT_EQ(debug->beforeEnter, xAnimDefaultBeforeEnter);
    ASSERT_NE(debug->defaultList, nullptr);
    EXPECT_EQ(debug->defaultList->tran->dest, t->stateList);
    EXPECT_FLOAT_EQ(debug->defaultList->tran->blendRecip, 5.0f);
    // States left without a file borrow the first state's.
    xAnimState* anim3 = xAnimTableGetState(t, "Anim03");
    EXPECT_EQ(anim3->data, idle->data);
    EXPECT_EQ(anim3->userFlags, 0x40000000u);
    // Idle01 got a file from the asset, so it has neither the mark of a borrowed file (0x40000000)
    // nor that of an added state (0x80000000).
    EXPECT_EQ(idle->userFlags, 0u);
}

TEST_F(Atbls, MissingAnimationFallsBackToTheFirstLoaded) {
    LoadWalkAndRun();
    Atbl a = Basic();
    // Idle01 uses file 0 and so raw 0, which is in no package. Raw 1 is the first that can be
    // found, so Idle01 ends up with the run.
    a.raws = {kMissing, kRun};
    xAnimTable* t = Read(animwrite::atblAsset(a));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(xAnimTableGetState(t, "Idle01")->data->rawData[0], xSTFindAsset(kRun, nullptr));
}

TEST_F(Atbls, DamagedAnimationPlaysAsNone) {
    std::vector<uint8_t> big = Slide(1, 65);
    // The data was written for 65 bones, so the header now also claims one more than there are.
    big[9] = 66;  // more bones than a pose holds
    LoadScene({Data(kWalk, "ANIM", Slide(1)), Data(kBig, "ANIM", big)});
    Atbl a = Basic();
    a.raws = {kBig, kWalk};
    xAnimTable* t = Read(animwrite::atblAsset(a));
    ASSERT_NE(t, nullptr);
    // Unlike a missing animation, a damaged one is not replaced by the first loaded: kWalk is
    // there, yet the file has no bones and no duration.
    xAnimFile* f = xAnimTableGetState(t, "Idle01")->data;
    EXPECT_EQ(f->boneCount, 0);
    EXPECT_EQ(f->duration, 0.0f);
    // Larger than the 66 bones claimed, so the arrays would hold them even if the claim were
    // believed.
    xVec3 tran[70];
    xQuat quat[70];
    xAnimFileEval(f, 0.5f, nullptr, 0, tran, quat, nullptr);  // evaluates nothing
}

TEST_F(Atbls, MorphSequencesAreSetUpAndStayMorphFiles) {
    constexpr uint32_t kSeq = 0x2001;
    morphtool::SeqKey k0, k1;
    k1.time = 0.5f;
    LoadScene({Data(kWalk, "ANIM", Slide(1)), Data(kSeq, "MPHT", morphtool::WriteSequence({{"m", "b"}}, {k0, k1}))});
    Atbl a = Basic();
    a.raws = {kWalk, kSeq};
    // One file per raw, so that the table has a skeletal file and a morph file and both masks can
    // be checked.
    a.files = {AtblFile{0, 0, -1, 1, 1, {0}}, AtblFile{0, 0, -1, 1, 1, {1}}};
    // Points into the loaded asset itself. The set-up is done there in place, which is why the
    // second pass meets the bit the first one left.
    const auto* seq = static_cast<const uint8_t*>(xSTFindAsset(kSeq, nullptr));
    ASSERT_NE(seq, nullptr);
    // Read twice: the second time the sequence carries its set-up bit and is
    // still a morph sequence.
    for (int pass = 0; pass < 2; ++pass) {
        xAnimTable* t = Read(animwrite::atblAsset(a));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(seq[0] & 0x80, 0x80);
        xAnimFile* f = xAnimTableGetState(t, "Anim02")->data;
        EXPECT_EQ(f->flags & kAnimFileMorph, kAnimFileMorph) << pass;
        EXPECT_EQ(f->boneCount, 0);
        EXPECT_FLOAT_EQ(f->duration, 0.5f);
        EXPECT_EQ(t->morphMask, 1u);
        EXPECT_EQ(t->skelMask, 1u);
    }
}

TEST_F(Atbls, EffectsWithTheirCallbacksAndData) {
    LoadWalkAndRun();
    Atbl a = Basic();
    // The last number before the data is the effect type: 1 gives soundEffectCB and 0 gives
    // dummyEffectCB.
    a.states[0].effects = {AtblEffect{0.25f, 0.5f, 3, 1, animwrite::soundEffectWords(0x5EED, 0.5f, 1.5f, 7, 0x10, 4.0f)},
                           AtblEffect{0.125f, 0.0f, 1, 0, {0x01020304}}};
    xAnimTable* t = Read(animwrite::atblAsset(a));
    ASSERT_NE(t, nullptr);
    // The dummy effect is second in the asset but heads the list; it starts at 0.125, the sound at
    // 0.25.
    xAnimEffect* e = xAnimTableGetState(t, "Idle01")->effectList;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->callback, dummyEffectCB);
    // Four different bytes, so a word left in the wrong byte order would read 0x04030201.
    EXPECT_EQ(*static_cast<uint32_t*>(xAnimEffectUserData(e)), 0x01020304u);
    xAnimEffect* sound = e->next;
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->callback, soundEffectCB);
    EXPECT_EQ(sound->flags, 3u);
    EXPECT_EQ(sound->startTime, 0.25f);
    EXPECT_EQ(sound->endTime, 0.5f);
    const auto* rec = static_cast<const zAnimFxSound*>(xAnimEffectUserData(sound));
    EXPECT_EQ(rec->ID, 0x5EEDu);
    EXPECT_EQ(rec->vol, 0.5f);
    EXPECT_EQ(rec->pitch, 1.5f);
    EXPECT_EQ(rec->priority, 7u);
    EXPECT_EQ(rec->flags, 0x10u);
    EXPECT_EQ(rec->radius, 4.0f);
}

TEST_F(Atbls, BuilderBySlotOrByNameHash) {
    LoadWalkAndRun();
    Atbl a = Basic();
    a.states.resize(1);
    a.states[0].id = xStrHash("Stand");
    const zAnimTableBuilder saved = tableFuncList[2];
    tableFuncList[2] = TestBuilder;
    a.selector = 2;
    // EXPECT_EQ takes its arguments by reference, so gBuilt is compared with the value set during
    // Read, whichever argument is evaluated first.
    EXPECT_EQ(Read(animwrite::atblAsset(a)), gBuilt);
    tableFuncList[2] = saved;
    // The tiki builder's row, found by the hash of its name.
    AnimTableList* tiki = nullptr;
    for (AnimTableList& row : animTable)
        if (std::strcmp(row.name, "ZNPC_AnimTable_Tiki") == 0) tiki = &row;
    ASSERT_NE(tiki, nullptr);
    EXPECT_EQ(tiki->id, xStrHash("ZNPC_AnimTable_Tiki"));
    const zAnimTableBuilder was = tiki->constructor;
    tiki->constructor = TestBuilder;
    a.selector = xStrHash("ZNPC_AnimTable_Tiki");
    xAnimTable* t = Read(animwrite::atblAsset(a));
    EXPECT_EQ(t, gBuilt);
    // Put back before the ASSERT below, which would leave the test at once and keep TestBuilder in
    // the global row for later tests.
    tiki->constructor = was;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(xAnimTableGetState(t, "Stand")->data->rawData[0], xSTFindAsset(kWalk, nullptr));
}

TEST_F(Atbls, NoBuilderOrNoTableIsRefused) {
    LoadWalkAndRun();
    Atbl a = Basic();
    // Slot 2 with a builder that makes no table.
    const zAnimTableBuilder saved = tableFuncList[2];
    tableFuncList[2] = []() -> xAnimTable* { return nullptr; };
    // Slot 47 is one past the highest slot used in these tests, the second value is meant as
    // neither slot nor hash, and slot 2 has the builder that returns null.
    for (uint32_t selector : {47u, 0x12345678u, 2u}) {
        a.selector = selector;
        EXPECT_EQ(Read(animwrite::atblAsset(a)), nullptr) << selector;
        // The flag is global, so a refusal must leave it cleared or it would carry over into later
        // reads.
        EXPECT_EQ(gxAnimUseGrowAlloc, 0u);
    }
    tableFuncList[2] = saved;
}

TEST_F(Atbls, TheTitleCharactersTableIsSlotZero) {
    LoadWalkAndRun();
    Atbl a = Basic();
    a.selector = 0;
    xAnimTable* t = Read(animwrite::atblAsset(a));
    ASSERT_NE(t, nullptr);
    // The name alone does not identify the slot, since slot 46 also makes a table called WX.
    EXPECT_STREQ(t->name, "WX");
    EXPECT_NE(xAnimTableGetState(t, "JumpStart01"), nullptr);
}

// The other characters' and the small tables by their slots: the states the
// asset names get its files, the others borrow the first state's, and a name
// the table lacks becomes a state of its own.
TEST_F(Atbls, TheCharactersAndSmallTablesByTheirSlots) {
    LoadWalkAndRun();
    struct Case {
        uint32_t slot;
        const char* name;
        const char* state;  // a state of the table the asset binds to run
        // How many states the builder makes by itself, before the read adds any.
        int states;
    };
    const Case cases[] = {{2, "Orlup", "Carry_Idle", 56}, {3, "Kessra", "LassoSwing", 61},
                          {5, "WXTongue", "TongueSlide01", 7}, {33, "BoulderVehicleTable", "Move01", 2},
                          {46, "WX", "Bspin01", 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Atbl a = Basic();
        a.selector = c.slot;
        // Entry 0 keeps file 0, so the state named here plays the walk. Entry 1 gets an unknown
        // name and entry 2 already has one, which makes the two extra states: 56 + 2 = 58 for
        // Orlup.
        a.states[0].id = xStrHash(c.state);
        a.states[1].id = xStrHash("NoSuchState");
        xAnimTable* t = Read(animwrite::atblAsset(a));
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->name, c.name);
        int n = 0;
        for (xAnimState* s = t->stateList; s; s = s->next) ++n;
        EXPECT_EQ(n, c.states + 2);  // with the two names the builder does not know
        xAnimState* bound = xAnimTableGetState(t, c.state);
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(bound->data->rawData[0], xSTFindAsset(kWalk, nullptr));
        // The first state borrows the first bound file when the asset names none.
        ASSERT_NE(t->stateList->data, nullptr);
    }
}

TEST_F(Atbls, ReadThroughThePackageReader) {
    LoadScene({Data(kWalk, "ANIM", Slide(1)), Data(kRun, "ANIM", Slide(3))},
              {Data(0xA7B2, "ATBL", animwrite::atblAsset(Basic()))});
    auto* t = static_cast<xAnimTable*>(xSTFindAsset(0xA7B2, nullptr));
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "xEntAutoEventSimple");
    EXPECT_EQ(xAnimTableGetState(t, "Idle01")->data->rawData[0], xSTFindAsset(kWalk, nullptr));
}

// Offsets into Basic()'s bytes: 3 raws... rather 2 raws, 2 files, 3 states.
constexpr size_t kFiles = 20 + 4 * 2, kStates = kFiles + 32 * 2;

// Overwrites four bytes in place, highest first, without growing the vector; at + 4 must not pass
// its end.
void PutBE32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

struct Damage {
    // Becomes part of the test's name, so it must be unique and hold just letters, digits or
    // underscores.
    std::string name;
    std::function<void(std::vector<uint8_t>&)> apply;
};

class AtblDamaged : public Atbls, public ::testing::WithParamInterface<Damage> {};

TEST_P(AtblDamaged, RefusedWithoutACrash) {
    LoadWalkAndRun();
    Atbl a = Basic();
    // Puts an effect record and its six data words at the very end of the asset, where the effect
    // cases find them by counting back.
    a.states[1].effects = {AtblEffect{0.25f, 0.5f, 3, 1, animwrite::soundEffectWords(1, 1, 1, 1, 1, 1)}};
    std::vector<uint8_t> b = animwrite::atblAsset(a);
    // The undamaged bytes must be accepted first, or the refusal below would prove nothing about
    // the damage.
    ASSERT_NE(Read(b), nullptr);
    GetParam().apply(b);
    EXPECT_EQ(Read(b), nullptr);
    EXPECT_EQ(gxAnimUseGrowAlloc, 0u);
}

// Raw indices start at kStates + 28 * 3, after the three states, and the effect record at size -
// 48, before its 24 data bytes. Index 2 is one past the two raws or files, and 25 is one byte more
// than the effect has. The raw count 0x40000000 times 4 bytes is 2^32, which is 0 in 32 bits, so a
// size check in 32-bit arithmetic would let it through. Byte 12 of the second file turns its grid
// width from 2 into 0x0102 = 258.
INSTANTIATE_TEST_SUITE_P(
    Cases, AtblDamaged,
    ::testing::Values(
        Damage{"Empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        Damage{"ShortHeader", [](std::vector<uint8_t>& b) { b.resize(19); }},
        Damage{"Truncated", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        Damage{"RawCountPastTheData", [](std::vector<uint8_t>& b) { PutBE32(b, 4, 0x40000000); }},
        Damage{"StateCountPastTheData", [](std::vector<uint8_t>& b) { PutBE32(b, 12, 0xFFFFFFFF); }},
        Damage{"RawIndexOutOfRange", [](std::vector<uint8_t>& b) { PutBE32(b, kStates + 28 * 3, 2); }},
        Damage{"IndexArrayPastTheData", [](std::vector<uint8_t>& b) { PutBE32(b, kFiles + 16, 0xFFFFFFF0); }},
        Damage{"EmptyGrid", [](std::vector<uint8_t>& b) { b[kFiles + 13] = 0; }},
        Damage{"GridBeyond255", [](std::vector<uint8_t>& b) { b[kFiles + 32 + 12] = 1; }},
        Damage{"FileIndexOutOfRange", [](std::vector<uint8_t>& b) { PutBE32(b, kStates + 4, 2); }},
        Damage{"SpeedNotANumber", [](std::vector<uint8_t>& b) { PutBE32(b, kStates + 16, 0x7FC00000); }},
        Damage{"DurationNotANumber", [](std::vector<uint8_t>& b) { PutBE32(b, kFiles + 4, 0x7F800000); }},
        Damage{"EffectsPastTheData", [](std::vector<uint8_t>& b) { PutBE32(b, kStates + 28 + 8, 1000); }},
        Damage{"EffectOffsetPastTheData", [](std::vector<uint8_t>& b) { PutBE32(b, kStates + 28 + 12, 0xFFFFFFFF); }},
        Damage{"EffectTypeUnknown", [](std::vector<uint8_t>& b) { PutBE32(b, b.size() - 24 - 24 + 16, 2); }},
        Damage{"EffectDataPastTheData", [](std::vector<uint8_t>& b) { PutBE32(b, b.size() - 24 - 24 + 20, 25); }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

}  // namespace

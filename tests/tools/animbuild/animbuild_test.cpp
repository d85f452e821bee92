/*
 * Checks the animation builder at two levels. The AnimBuild tests write a text description, run
 * the command-line tool on it, and read the result back as bytes or play it through the engine's
 * own animation code. The AnimDescription tests call the parser and the byte writer directly,
 * which lets them compare error texts that the tool runs throw away. The tool runs share one
 * scratch folder, so a file written under the same name replaces the earlier one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/util/xString.h"
#include "platform/anim/iAnim.h"
#include "tests/tools/tool_run.h"
#include "tools/common/anim_desc.h"
#include "tools/common/rw_character.h"

namespace {

namespace fs = std::filesystem;

// The tool's error output is dropped, so callers have the exit status alone to judge by.
int run(const std::string& args) {
    return tooltest::RunCommand(std::string(TEST_TOOLS_DIR) + "/animbuild " + args + " 2>/dev/null").status;
}

// A folder of this process's own, removed at the end.
std::string Dir() {
    // The function's static object makes the folder on the first call and deletes it at normal
    // program exit. The process id in the name keeps test programs that run at the same time out
    // of each other's files.
    struct Folder {
        std::string path;
        Folder() : path((fs::path(TEST_BUILD_DIR) / ("animbuild_test." + std::to_string(::getpid()))).string()) {
            fs::create_directories(path);
        }
        // The error_code form of remove_all reports a failed delete without throwing, which
        // matters because an exception leaving a destructor would end the program.
        ~Folder() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}

std::string Write(const std::string& name, const std::string& text) {
    const std::string path = Dir() + "/" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // tool started next finds the whole text.
    std::ofstream(path) << text;
    return path;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Reads a big-endian word; the caller must make sure that four bytes exist at the offset. The top
// byte is widened before the shift so that a value of 0x80 or more does not run into the sign bit
// of an int.
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// A turn line gives bone, time, axis, angle in degrees and translation, so the last one puts bone
// 1 at 90 degrees about z and x = 2 at time 1. The highest bone named is 1, hence two bones, and
// the latest key is at 1, hence the duration.
TEST(AnimBuild, WritesAPlayableAnimation) {
    const std::string desc = Write("walk.txt",
                                   "# root still, bone 1 turns a quarter about z\n"
                                   "key 0 0 0 0 0 1 0 0 0\n"
                                   "turn 1 0 0 0 1 0 0 0 0\n"
                                   "turn 1 1 0 0 1 90 2 0 0\n");
    ASSERT_EQ(run("skb " + desc + " " + Dir() + "/walk.skb"), 0);
    std::vector<uint8_t> b = Read(Dir() + "/walk.skb");
    ASSERT_TRUE(iAnimSKBPrepare(b.data(), uint32_t(b.size())));
    EXPECT_EQ(iAnimBoneCount(b.data()), 2u);
    EXPECT_EQ(iAnimDuration(b.data()), 1.0f);
    xVec3 tran[2];
    xQuat quat[2];
    iAnimEval(b.data(), 1.0f, 0, tran, quat);
    // A turn by angle a about z has z = sin(a/2) and s = cos(a/2), so twice the arctangent gives
    // the angle back: a quarter turn at the last key.
    EXPECT_NEAR(2.0f * std::atan2(quat[1].v.z, quat[1].s), float(M_PI) / 2, 2e-4f);
    EXPECT_NEAR(tran[1].x, 2.0f, 1e-4f);
}

// The offsets follow from the order of the parts: a 20-byte header, two raw words from 20, one
// 32-byte file record from 28 and one 28-byte state from 60, which ends at 88.
TEST(AnimBuild, WritesATable) {
    const std::string desc = Write("table.txt",
                                   "builder ZNPC_AnimTable_Tiki\n"
                                   "raw walk\nraw 0x1234\n"
                                   "file 0x2000 0.5 0.1 2 1 0 1\n"
                                   "state Idle01 0 1.5 Alt 2\n"
                                   "effect 0.1 0.2 1 7 8\n"
                                   "sound 0.2 0 1 step 0.5 0 3 0 10\n");
    // Also shows that a bare -- between the operands is accepted and not taken for the output
    // name.
    ASSERT_EQ(run("atbl " + desc + " --" + " " + Dir() + "/t.atbl"), 0);
    const std::vector<uint8_t> b = Read(Dir() + "/t.atbl");
    ASSERT_GE(b.size(), 20u);
    // The header's counts in order: two raw entries, one file, one state.
    EXPECT_EQ(be32(b, 4), 2u);
    EXPECT_EQ(be32(b, 8), 1u);
    EXPECT_EQ(be32(b, 12), 1u);
    EXPECT_EQ(be32(b, 16), xStrHash("ZNPC_AnimTable_Tiki"));
    // A raw entry given as a word is stored as its hash, one given as a number is stored
    // unchanged.
    EXPECT_EQ(be32(b, 20), xStrHash("walk"));
    EXPECT_EQ(be32(b, 24), 0x1234u);
    EXPECT_EQ(be32(b, 28), 0x2000u);            // file flags
    // The two counts share one word, the first in the upper half.
    EXPECT_EQ(be32(b, 28 + 12), 0x00020001u);   // 2 x 1
    EXPECT_EQ(be32(b, 60), xStrHash("Idle01"));
    EXPECT_EQ(be32(b, 60 + 8), 2u);             // effects
    EXPECT_EQ(be32(b, 60 + 20), xStrHash("Alt"));
    // Two raw indices, then the effects: 24 + 8 and 24 + 24 bytes.
    EXPECT_EQ(b.size(), 88u + 8 + 32 + 48);
}

// One command line and the exit status it must give: 0 for success or help, 2 for a command line
// the tool cannot accept, 1 when an input cannot be read or parsed or the output cannot be
// written.
struct Misuse {
    const char* args;
    int status;
};

class AnimBuildMisuse : public ::testing::TestWithParam<Misuse> {};

// Both inputs are written anew for each case, so no case depends on another having run. They
// differ just in the bone number, 70 against 0, so the failure of bad.txt comes from that.
TEST_P(AnimBuildMisuse, Status) {
    Write("bad.txt", "key 70 0 0 0 0 1 0 0 0\n");
    Write("good.txt", "key 0 0 0 0 0 1 0 0 0\n");
    std::string args = GetParam().args;
    // The parameters are fixed before the scratch folder is known, so DIR stands in for its path
    // and is replaced at each place it occurs.
    for (size_t at; (at = args.find("DIR")) != std::string::npos;) args.replace(at, 3, Dir());
    EXPECT_EQ(run(args), GetParam().status) << args;
}

INSTANTIATE_TEST_SUITE_P(Cases, AnimBuildMisuse,
                         ::testing::Values(Misuse{"--help", 0}, Misuse{"", 2}, Misuse{"skb DIR/good.txt", 2},
                                           Misuse{"mesh DIR/good.txt DIR/o", 2},
                                           Misuse{"--frobnicate skb DIR/good.txt DIR/o", 2},
                                           Misuse{"skb DIR/none.txt DIR/o", 1}, Misuse{"skb DIR/bad.txt DIR/o", 1},
                                           Misuse{"skb DIR/good.txt DIR/nofolder/o", 1},
                                           Misuse{"skb DIR/good.txt DIR/o", 0}));

TEST(AnimDescription, ErrorsNameTheirLine) {
    animwrite::SkbAnim anim;
    std::string error;
    EXPECT_FALSE(animwrite::ParseSkb("key 0 0 0 0 0 1 0 0 0\nturn 1 0 0 0 0 45 0 0 0\n", &anim, &error));
    EXPECT_EQ(error, "line 2: turn needs an axis");
    animwrite::Atbl table;
    // The file line ends in raw index 1, but one raw entry was given, so index 0 is the sole valid
    // one.
    EXPECT_FALSE(animwrite::ParseAtbl("raw a\nfile 0 0 -1 1 1 1\n", &table, &error));
    EXPECT_EQ(error, "line 2: raw index out of range");
    EXPECT_FALSE(animwrite::ParseAtbl("effect 0 0 0\n", &table, &error));
    EXPECT_EQ(error, "line 1: effect before any state");
    // Key times of a bone must rise.
    ASSERT_TRUE(animwrite::ParseSkb("key 0 1 0 0 0 1 0 0 0\nkey 0 0.5 0 0 0 1 0 0 0\n", &anim, &error));
    // Falling key times pass the parser and are refused when the bytes are built, which returns an
    // empty result. By then the message can name the bone but no line.
    EXPECT_TRUE(animwrite::skbAnimation(anim, &error).empty());
    EXPECT_EQ(error, "bone 0's key times must rise");
}

TEST(AnimDescription, TheCharactersSkeletonGivesBindOffsetsAndHoldsUnkeyedBones) {
    animwrite::SkbAnim anim;
    std::string error;
    // Bone 12 (a shin) bends at 0.5 s; the root bobs; every other bone holds
    // its bind pose; a key may leave its translation out.
    ASSERT_TRUE(animwrite::ParseSkb("skeleton character\n"
                                    "turn 0 0 1 0 0 0 0 -0.1 0\n"
                                    "turn 0 1 1 0 0 0\n"
                                    "turn 12 0.5 1 0 0 90\n",
                                    &anim, &error))
        << error;
    const std::vector<rwshapes::CharacterBone> sk = rwshapes::characterSkeleton(rwshapes::kCharacterFigureBones);
    ASSERT_EQ(anim.bones.size(), sk.size());
    EXPECT_FLOAT_EQ(anim.bones[0][0].tran[1], -0.1f);
    // The second root key left its translation out and gets 0, not the -0.1 of the key before it.
    EXPECT_FLOAT_EQ(anim.bones[0][1].tran[1], 0.0f);
    ASSERT_EQ(anim.bones[5].size(), 1u);
    EXPECT_FLOAT_EQ(anim.bones[5][0].time, 0.0f);  // held from the first time
    // The left upper arm hangs from the upper spine: joint minus its joint.
    EXPECT_FLOAT_EQ(anim.bones[5][0].tran[0], sk[5].joint.x - sk[2].joint.x);
    EXPECT_FLOAT_EQ(anim.bones[5][0].tran[1], sk[5].joint.y - sk[2].joint.y);
    // Bone 12's key has no translation either, so it takes its joint's offset from joint 11.
    EXPECT_FLOAT_EQ(anim.bones[12][0].tran[1], sk[12].joint.y - sk[11].joint.y);
    // The 90 degree bend about x gives an x part of sin(45 degrees).
    EXPECT_NEAR(anim.bones[12][0].quat[0], std::sin(3.14159265f / 4), 1e-6f);
    EXPECT_FALSE(animwrite::skbAnimation(anim, &error).empty()) << error;

    // The expected text need be just a part of the message, as the loop searches for it.
    struct Bad {
        const char* text;
        const char* error;
    };
    // The last case asks for three bones, numbered 0 to 2, so a key for bone 4 lies past the end.
    // Its expected text names no line.
    const Bad bad[] = {
        {"skeleton body\n", "line 1: skeleton needs 'character' [BONES]"},
        {"skeleton character 61\n", "line 1: the character has 1 to 60 bones"},
        {"turn 0 0 1 0 0 0\nskeleton character\n", "line 2: skeleton comes before the keys"},
        {"skeleton character 3\nturn 4 0 1 0 0 0\n", "a key names a bone past the skeleton's"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(animwrite::ParseSkb(b.text, &anim, &error)) << b.text;
        EXPECT_NE(error.find(b.error), std::string::npos) << error;
    }
}

}  // namespace

// The demo disc our tools build, booted headless from start-up through the
// menu into the first scene, where the scripted input plays the title
// character along its route (walk across the landing onto the slide and
// slide down it, past the checkpoint, run, jump for the gem onto the lift
// and ride it up, walk off the deck onto the hot coals, into the portal) and
// on into the second scene, where it walks into the gardener's talk, answers
// its yes/no question, and walks on to the bell, which completes the task;
// after the credits it runs on through the garden's portal into the third
// scene, where it walks up to the sentry on its patrol, which stops to face
// it, and bounces down onto it, which hurts it. Checked: the player's scene, position, health,
// shiny objects, checkpoint and animation state at chosen frames (from the
// run's trace), chosen frames against their recorded checksums, and the
// second scene's frames against being blank or all alike.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "tools/common/png_image.h"

namespace {

namespace fs = std::filesystem;

// The run: the boot formats the new card and plays the logo movies, Start
// on the title screen begins a new game; the player enters the first portal
// some 375 frames into the first scene, the second some 1010 frames into the
// second (after the talks and the credits), the third some 1290 frames into
// the third (after the villager's talk, the sentry, the missile, the bungee,
// the fodder and the bomb robot and the villager's thanks); the hall's
// cutscene plays some 120 frames and the player enters its portal some 275
// frames into it; the workshop's first 60 frames are paused on the pause
// map, and the player leaves it some 290 frames in; the yard of gadgets
// plays some 1155 frames (the bus, the spawner machine and its robot's
// birth, the slick robot, the lobber's bomb), the arena yard some 450 (the
// hammer robot stunned, then its blow) and the robots' yard 250 (the sleepy
// robot).
constexpr int kFrames = 5653;
// Frames within a scene count from its first line in the trace (its first
// frame of play, which the input script's "@SCENE+N" lines count from too),
// so that a longer boot or scene before it moves nothing after it. A null
// scene is a frame of the whole run (the boot's).
struct At {
    const char* scene;
    int offset;
};
// What the chosen frames show.
struct Chosen {
    At at;
    const char* what;
};
constexpr Chosen kChosen[] = {
    {{nullptr, 100}, "boot: the legal notice"},
    {{nullptr, 160}, "boot: the progress text"},
    {{nullptr, 190}, "boot: the card check finds the new card unformatted"},
    {{nullptr, 204}, "boot: formatting the card, half way"},
    {{nullptr, 240}, "boot: the licensor's logo movie"},
    {{nullptr, 330}, "boot: the publisher's logo movie, skipped with A at 384"},
    {{nullptr, 400}, "boot: the renderer's logo movie"},
    {{nullptr, 470}, "the title screen with its press-start line"},
    {{"DM01", 43}, "first scene: walking across the landing"},
    {{"DM01", 71}, "first scene: sliding down the slide"},
    {{"DM01", 119}, "first scene: the jump for the gem"},
    {{"DM01", 233}, "first scene: riding the lift"},
    {{"DM01", 365}, "first scene: hurt on the hot coals"},
    {{"DM01", 379}, "loading screen of the portal switch"},
    {{"DM02", 18}, "second scene"},
    {{"DM01", 260}, "first scene: its title has left the screen"},
    {{"DM02", 140}, "second scene: the gardener's talk, its first page"},
    {{"DM02", 200}, "second scene: the talk's yes/no question"},
    {{"DM02", 330}, "second scene: the bell's talk, the success text"},
    {{"DM02", 419}, "second scene: the task complete"},
    {{"DM02", 560}, "second scene: the credits roll"},
    {{"DM02", 1000}, "second scene: running on to the portal"},
    {{"DM03", 18}, "third scene: the yard, the sentry standing at the first point of its patrol, the talk mark over the villager"},
    {{"DM03", 90}, "third scene: the villager's greeting, its talk box open"},
    {{"DM03", 135}, "third scene: the villager's question, yes or no"},
    {{"DM03", 319}, "third scene: bounced down onto the sentry"},
    {{"DM03", 342}, "third scene: the sentry hurt, reddened, as the player leaps off"},
    {{"DM03", 375}, "third scene: stepped back off the sentry"},
    {{"DM03", 420}, "third scene: halted, firing the bubble missile"},
    {{"DM03", 495}, "third scene: the camera rides the missile, the overlay's reticle and timer"},
    {{"DM03", 540}, "third scene: the target broken, the camera back behind the player"},
    {{"DM03", 760}, "third scene: low on the bungee cord in the pit"},
    {{"DM03", 880}, "third scene: thrown off the cord toward the drop point"},
    {{"DM03", 400}, "third scene: running west, the zapper floating far off in the yard's south-west"},
    {{"DM03", 970}, "third scene: the fodder and the bomb robot noticing the player in their arena"},
    {{"DM03", 1000}, "third scene: the fodder robot destroyed under the bubble bounce"},
    {{"DM03", 1105}, "third scene: the bomb robot creeping up, its fuse light blinking, as the player hops at it"},
    {{"DM03", 1125}, "third scene: the bomb robot destroyed under the bubble bounce"},
    {{"DM03", 1249}, "third scene: back by the villager, its thanks"},
    {{"DM03", 1270}, "third scene: the villager's task complete, its note shown"},
    {{"DM04", 40}, "the hall: its cutscene, the figure spinning as the camera swings round it"},
    {{"DM04", 190}, "the hall: running over the disco floor, its side tiles lit"},
    {{"DM04", 240}, "the hall: the stack's top totem broken under the bounce, two left, a jelly by the walk"},
    {{"DM05", 30}, "the workshop paused: the pause map on the demo's world, its first task chosen"},
    {{"DM05", 50}, "the pause map: the glow moved to the second task, its text shown"},
    {{"DM05", 130}, "the workshop: past the five shinies, on the pressure plate"},
    {{"DM05", 200}, "the workshop: on the floor button, the crate dented"},
    {{"DM05", 240}, "the workshop: the crate broken, its splinters flying over its scorch mark"},
    {{"DM06", 62}, "the yard of gadgets: the boulder rolling by the walk, the pendulum swinging"},
    {{"DM06", 92}, "the yard of gadgets: the goo pool, a dropped boulder bouncing"},
    {{"DM06", 362}, "the yard of gadgets: the bus stop's camera on the bus"},
    {{"DM06", 458}, "the yard of gadgets: by the bus stop after the ride"},
    {{"DM06", 473}, "the yard of gadgets: the spawner machine's hammer robot born at its spawn point, in its glow"},
    {{"DM06", 552}, "the yard of gadgets: the second character's blow on the spawner machine"},
    {{"DM06", 677}, "the yard of gadgets: the machine's blast and debris, the slick robot's shield popped"},
    {{"DM06", 707}, "the yard of gadgets: the machine's debris falling, the shield's oil bursting round the knocked-back player"},
    {{"DM06", 953}, "the yard of gadgets: the lobber beyond the slick robot throwing its bomb at the stopped player"},
    {{"DM06", 963}, "the yard of gadgets: the lobber's bomb bursting where it landed on the player"},
    {{"DM08", 118}, "the arena yard: the stun slam's ring round the player before the hammer robot"},
    {{"DM08", 168}, "the arena yard: the stunned hammer robot, its stars over it"},
    {{"DM08", 278}, "the arena yard: the hammer robot come round, its blow coming down beside the player"},
    {{"DM09", 120}, "the robots' yard: walking up to the sleepy robot under its night light"},
    {{"DM09", 176}, "the robots' yard: the bounce down on the sleepy robot"},
    {{nullptr, kFrames}, "the robots' yard at the end: the sleepy robot gone"},
};
// The second scene's frames are checked from its first drawn frame to the end.
constexpr At kSecondSceneFrom = {"DM02", 1};

// Where the route has the player at chosen frames (the run's trace).
struct Place {
    At at;
    float x, y, z;
    unsigned health;
    int shinies;
    float checkpointZ;
    const char* state;
    const char* what;
    int character = 0;  // the playing character: 0 the title one, 1 the second
};
constexpr Place kRoute[] = {
    {{"DM01", 53}, 0, 1.200f, -3.872f, 3, 0, -4.7f, "Walk01", "walking across the landing from the start"},
    {{"DM01", 71}, 0, 0.721f, -2.337f, 3, 0, -4.7f, "SlipRun01", "half way down the slide"},
    {{"DM01", 99}, 0, 0, 3.088f, 3, 0, 3, "Run01", "running on past the checkpoint, which holds"},
    {{"DM01", 131}, 0, 0.969f, 11.571f, 3, 2, 3, "JumpApex01", "coming down onto the lift, the gem (a yellow shiny, worth 2 in a new game) taken"},
    {{"DM01", 179}, 0, 0.963f, 12.000f, 3, 2, 3, "Idle01", "landed on the lift, which rises"},
    {{"DM01", 281}, 0, 1.700f, 12.000f, 3, 2, 3, "Idle01", "on the lift at the top"},
    {{"DM01", 299}, 0, 1.697f, 12.350f, 3, 2, 3, "Run01", "running onto the deck"},
    {{"DM01", 343}, 0, 0.613f, 15.446f, 3, 2, 3, "Walk01", "walked off the deck, falling"},
    {{"DM01", 365}, 0, 1.446f, 16.518f, 2, 2, 3, "Hit01", "hurt by the hot coals' surface and thrown up"},
    {{"DM02", 18}, 0, 0.060f, 5.000f, 3, 2, 5, "Idle01", "through the portal, landed at the garden's start"},
    {{"DM02", 100}, 0, 0, 3.100f, 3, 2, 5, "Idle01", "after a short walk in the garden"},
    {{"DM02", 200}, 0, 0, 2.467f, 3, 2, 5, "Idle01", "held still by the gardener's talk, A pressed through it"},
    {{"DM02", 330}, 0, 0, -0.505f, 3, 2, 5, "Idle01", "walked on to the bell and held by its talk"},
    {{"DM02", 419}, 0, 0, -0.505f, 3, 2, 5, "Idle01", "the task complete, standing by the bell"},
    {{"DM02", 1000}, 0, 0, -8.555f, 3, 2, 5, "Run01", "running on past the terrace to the portal"},
    {{"DM03", 18}, 0, 0.060f, 5.000f, 3, 2, 5, "Idle01", "through the portal, landed at the yard's start"},
    {{"DM03", 100}, 0, 0, 5.000f, 3, 2, 5, "Idle01", "held at the yard's start by the villager's talk"},
    {{"DM03", 240}, 0, 0, 2.126f, 3, 2, 5, "Walk01", "walking up to the sentry, which stopped to face it"},
    {{"DM03", 319}, 0, 1.096f, -1.187f, 3, 2, 5, "BbounceStrike01", "bounced down onto the sentry, which holds it up"},
    {{"DM03", 375}, -0.540f, 0, 1.996f, 3, 2, 5, "Idle01", "stepped back off the sentry"},
    {{"DM03", 420}, -2.721f, 0, 3.025f, 3, 2, 5, "cruise_bubble_fire", "halted after a run west, firing the missile"},
    {{"DM03", 680}, 9, 3.970f, -3, 3, 2, 5, "bungee_top_0", "caught the hook: at the top of the bounce below it"},
    {{"DM03", 760}, 9, 0.724f, -3, 3, 2, 5, "bungee_cycle_0", "low on the cord in the pit"},
    {{"DM03", 920}, 9, 0.018f, 6.3f, 3, 2, 5, "Land01", "thrown off the cord, landed on the drop point"},
    {{"DM03", 1120}, 9.263f, 0.720f, 10.766f, 3, 3, 5, "BbounceStart01", "bounced down onto the bomb robot"},
    {{"DM03", 1249}, 4.247f, 0, 7.698f, 3, 3, 5, "Idle10", "held by the villager's thanks on the run to the portal"},
    {{"DM04", 100}, 0, 0, 0, 3, 3, 0, "Idle01", "held at the hall's start while its cutscene plays, A in its first second skipping nothing"},
    {{"DM04", 190}, 0, 0.100f, -7.933f, 3, 3, 0, "Run01", "running over the disco floor's middle tiles, never lit"},
    {{"DM04", 235}, 0, 0.900f, -12.483f, 3, 3, 0, "BbounceAttack01", "bounced down onto the top of the stack of totems"},
    {{"DM05", 130}, 0, 0, -6.883f, 3, 71, 0, "Run01", "past the workshop's five shinies, each credited its colour's value"},
    {{"DM05", 220}, 0, 0.090f, -11.550f, 3, 71, 0, "Idle01", "stopped on the workshop's floor button"},
    {{"DM05", 245}, 0, 0.090f, -11.550f, 3, 71, 0, "Idle01", "still on the button as the workshop's script plays"},
    {{"DM06", 150}, 0, 0, -17.512f, 3, 71, 0, "Run01", "running up the yard's walk into the near teleport box"},
    {{"DM06", 200}, 8, 0.010f, -24.000f, 3, 71, 0, "Idle01", "teleported into the far box"},
    {{"DM06", 330}, 8, 0, -26.700f, 3, 71, 0, "Idle01", "thrown out of the far box, landed by the bus stop"},
    {{"DM06", 458}, 8, 0, -26.700f, 3, 71, 0, "Idle01", "still by the bus stop, the bus gone: the second character now", 1},
    {{"DM06", 546}, 10.330f, 0, -32.559f, 3, 71, 0, "Melee01", "stopped by the spawner machine, striking it", 1},
    {{"DM06", 619}, 8.375f, 0, -27.662f, 3, 71, 0, "Inactive01", "backed off north, facing the counting-down machine", 1},
    {{"DM06", 669}, 5.410f, 0, -27.932f, 2, 71, 0, "Hit03", "the blow on the slick's shield popped it and knocked the player back", 1},
    {{"DM06", 674}, 6.277f, 0, -28.152f, 2, 72, 0, "Hit03", "the exploded machine's red shiny reward taken", 1},
    {{"DM06", 900}, -0.244f, 0, -29.686f, 2, 72, 0, "Idle04", "stopped south-west of the slick robot's arena, in the lobber's", 1},
    {{"DM06", 1000}, 1.148f, 0, -27.061f, 1, 72, 0, "Hit02", "hit by the lobber's bomb and knocked back", 1},
    {{"DM06", 1130}, -3.897f, 0, -29.493f, 1, 72, 0, "Run03", "past the slick robot's arena, running into the portal on", 1},
    {{"DM08", 120}, 0, 0, 5.717f, 3, 72, 0, "StunLand", "landed the stun slam before the hammer robot could swing", 1},
    {{"DM08", 200}, 2.102f, 0, 5.879f, 3, 72, 0, "Idle01", "a few steps east, unhurt while the hammer robot is stunned", 1},
    {{"DM08", 330}, 4.271f, 0, 3.849f, 2, 72, 0, "Hit03", "knocked back east by the hammer robot's blow", 1},
    {{"DM08", 429}, 5.900f, 0, 1.332f, 2, 72, 0, "Run01", "running east into the portal on", 1},
    {{"DM09", 180}, 0, 0.746f, 7.191f, 3, 73, 0, "BbounceStart01", "bounced off the sleepy robot, which is destroyed, its shiny taken"},
    {{nullptr, kFrames}, 0, 0, 7.191f, 3, 73, 0, "Idle10", "in the robots' yard at the end, where the sleepy robot stood"},
};

struct TraceLine {
    std::string scene, state;
    float x = 0, y = 0, z = 0, cx = 0, cy = 0, cz = 0;
    unsigned health = 0;
    int shinies = 0;
    int character = -1;
};

// The trace's lines by frame.
std::map<int, TraceLine> readTrace(const fs::path& path) {
    std::map<int, TraceLine> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        int frame = 0;
        TraceLine t;
        if (words >> frame >> t.scene >> t.x >> t.y >> t.z >> t.health >> t.shinies >> t.cx >> t.cy >> t.cz >> t.state) {
            words >> t.character;
            out[frame] = t;
        }
    }
    return out;
}

// The frame of the run an At names: -1 when its scene never shows in the trace.
int frameOf(const std::map<int, TraceLine>& trace, const At& at) {
    if (!at.scene) return at.offset;
    for (const auto& [frame, t] : trace)
        if (t.scene == at.scene) return frame + at.offset;
    return -1;
}

// How demo_frames.txt names a chosen frame: "100" or "DM01+43".
std::string labelOf(const At& at) {
    return at.scene ? std::string(at.scene) + "+" + std::to_string(at.offset) : std::to_string(at.offset);
}

std::string framePath(const fs::path& dir, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "game-%06d.png", frame);
    return (dir / name).string();
}

// FNV-1a over the frame's RGBA bytes; 0 when the frame cannot be read.
uint32_t checksum(const std::string& path, bool* blank) {
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> texels;
    std::string why;
    if (!toolpng::ReadRgba(path, 4096, &w, &h, &texels, &why)) {
        ADD_FAILURE() << why;
        return 0;
    }
    uint32_t sum = 2166136261u;
    bool black = true;
    for (uint32_t t : texels) {
        if ((t & 0x00FFFFFF) != 0) black = false;
        for (int b = 0; b < 4; ++b) sum = (sum ^ ((t >> (8 * b)) & 0xFF)) * 16777619u;
    }
    if (blank) *blank = black;
    return sum;
}

// LABEL CHECKSUM lines of demo_frames.txt.
std::map<std::string, uint32_t> recorded() {
    std::map<std::string, uint32_t> out;
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/tests/e2e/demo_frames.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string label, sum;
        if (words >> label >> sum) out[label] = uint32_t(std::stoul(sum, nullptr, 16));
    }
    return out;
}

// What the shared run was made from: the game program, the demo disc, the
// input script and the frame count. A run of other inputs is made again.
std::string runInputs() {
    std::ostringstream out;
    const fs::path files[] = {fs::path(TEST_BUILD_DIR) / "game" / "game",
                              fs::path(TEST_BUILD_DIR) / "data" / "demodisc" / "disc" / "WX.INI",
                              fs::path(TEST_SOURCE_DIR) / "tools" / "demodisc" / "demo.input"};
    for (const fs::path& f : files) {
        std::error_code ec;
        const auto size = fs::file_size(f, ec);
        const auto time = fs::last_write_time(f, ec).time_since_epoch().count();
        out << f.string() << " " << size << " " << time << "\n";
    }
    out << "frames " << kFrames << "\n";
    return out.str();
}

// The run is made once for every test of the suite, though ctest runs each
// test in a process of its own: the first process to take the lock runs the
// game; the others find its outputs, made from the same inputs, and read them.
// (The run repeats exactly, so reading an earlier run of the same inputs is
// the same as running it again.)
class DemoRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const fs::path dir = fs::path(TEST_BUILD_DIR) / "test_discs";
        fs::create_directories(dir);
        shots = dir / "demo-run";
        const int lock = open((dir / "demo-run.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(flock(lock, LOCK_EX), 0);
        const std::string inputs = runInputs();
        std::ifstream stamp(shots / "inputs.txt");
        std::stringstream kept;
        kept << stamp.rdbuf();
        if (kept.str() != inputs) {
            fs::remove_all(shots);
            fs::create_directories(shots);
            const std::string cmd = std::string(TEST_BUILD_DIR) + "/game/game --disc " + TEST_BUILD_DIR +
                                    "/data/demodisc/disc --fast --frames " + std::to_string(kFrames) + " --input " +
                                    TEST_SOURCE_DIR + "/tools/demodisc/demo.input --screenshot-dir " + shots.string() +
                                    " --screenshot-every 1 --wav " + (shots / "run.wav").string() + " --trace " +
                                    (shots / "trace.txt").string() + " --card-a unformatted:" +
                                    (shots / "card-a.img").string() + " > " +
                                    (shots / "log.txt").string() + " 2>&1";
            const int raw = std::system(cmd.c_str());
            std::ofstream(shots / "status.txt") << (WIFEXITED(raw) ? WEXITSTATUS(raw) : -1) << "\n";
            // Written last: a run cut short is made again.
            std::ofstream(shots / "inputs.txt") << inputs;
        }
        std::ifstream(shots / "status.txt") >> status;
        close(lock);
    }

    static fs::path shots;
    static int status;
};
fs::path DemoRun::shots;
int DemoRun::status = -1;

TEST_F(DemoRun, EndsWithStatusZeroAfterItsFrames) {
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::exists(framePath(shots, kFrames)));
    EXPECT_FALSE(fs::exists(framePath(shots, kFrames + 1)));
    // The sound lies under the pictures: 10/3 audio frames of 160 stereo
    // samples a retrace, however long the scene loads waited for sounds.
    EXPECT_EQ(fs::file_size(shots / "run.wav"), 44u + uint64_t(kFrames) * 200 / 60 * 160 * 4);
}

TEST_F(DemoRun, TheScriptedRouteTakesThePlayerThroughTheCourtyardTheGardenAndTheYardToTheWorkshop) {
    const std::map<int, TraceLine> trace = readTrace(shots / "trace.txt");
    ASSERT_FALSE(trace.empty());
    for (const Place& p : kRoute) {
        const int frame = frameOf(trace, p.at);
        auto found = trace.find(frame);
        ASSERT_NE(found, trace.end()) << labelOf(p.at) << " (frame " << frame << ") has no trace line";
        const TraceLine& t = found->second;
        SCOPED_TRACE(labelOf(p.at) + " (frame " + std::to_string(frame) + "): " + p.what);
        if (p.at.scene) {
            EXPECT_EQ(t.scene, p.at.scene);
        }
        EXPECT_NEAR(t.x, p.x, 0.01f);
        EXPECT_NEAR(t.y, p.y, 0.01f);
        EXPECT_NEAR(t.z, p.z, 0.01f);
        EXPECT_EQ(t.health, p.health);
        EXPECT_EQ(t.shinies, p.shinies);
        EXPECT_NEAR(t.cz, p.checkpointZ, 0.01f);
        EXPECT_EQ(t.state, p.state);
        EXPECT_EQ(t.character, p.character);
    }
    // The whole first scene: never out of the courtyard, never below its floor.
    for (const auto& [frame, t] : trace) {
        if (t.scene != "DM01") continue;
        EXPECT_LT(std::fabs(t.x), 19.0f) << frame;
        EXPECT_LT(std::fabs(t.z), 19.0f) << frame;
        EXPECT_GT(t.y, -0.01f) << frame;
    }
}

TEST_F(DemoRun, ChosenFramesMatchTheirRecordedChecksums) {
    const std::map<int, TraceLine> trace = readTrace(shots / "trace.txt");
    const std::map<std::string, uint32_t> expected = recorded();
    std::ostringstream table;
    for (const Chosen& c : kChosen) {
        const std::string label = labelOf(c.at);
        const int frame = frameOf(trace, c.at);
        ASSERT_GE(frame, 0) << label << ": its scene is not in the trace";
        const uint32_t sum = checksum(framePath(shots, frame), nullptr);
        char line[160];
        std::snprintf(line, sizeof line, "%s %08X %s\n", label.c_str(), sum, c.what);
        table << line;
        if (std::getenv("DEMO_FRAMES_REFRESH")) continue;
        auto found = expected.find(label);
        ASSERT_NE(found, expected.end()) << label << " has no recorded checksum";
        EXPECT_EQ(sum, found->second) << label << " (frame " << frame << ", " << c.what << ")";
    }
    if (std::getenv("DEMO_FRAMES_REFRESH")) std::printf("%s", table.str().c_str());
}

TEST_F(DemoRun, TheSecondScenesFramesAreNeitherBlankNorAllAlike) {
    const std::map<int, TraceLine> trace = readTrace(shots / "trace.txt");
    const int from = frameOf(trace, kSecondSceneFrom);
    ASSERT_GE(from, 0) << "the second scene is not in the trace";
    // Up to the run into the portal to the third scene (the switch fades out).
    const int to = frameOf(trace, {"DM02", 224});
    ASSERT_GE(to, from);
    std::set<uint32_t> distinct;
    int blanks = 0, frames = 0;
    for (int f = from; f <= to; ++f) {
        bool blank = false;
        distinct.insert(checksum(framePath(shots, f), &blank));
        blanks += blank ? 1 : 0;
        ++frames;
    }
    EXPECT_EQ(blanks, 0) << "of " << frames << " frames";
    EXPECT_GT(distinct.size(), 1u);
    // And it is not the first scene's picture.
    EXPECT_NE(checksum(framePath(shots, frameOf(trace, {"DM02", 18})), nullptr),
              checksum(framePath(shots, frameOf(trace, {"DM01", 43})), nullptr));
}

}  // namespace

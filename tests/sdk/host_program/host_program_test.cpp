// The programs as a user runs them: a clean end on a signal (headless and in
// a window on SDL's offscreen driver), outputs checked at start-up, frames
// saved, and one WAV file across a reset.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path WorkDir() {
    const fs::path dir = fs::path(TEST_BUILD_DIR) / "test-out" / "host_program" /
                         ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

fs::path DiscSet(const fs::path& dir) {
    const std::string cmd = std::string(TEST_TOOLS_DIR) + "/discset " + (dir / "set").string() + " > /dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return dir / "set" / "disc1";
}

std::string Program(const std::string& name) { return std::string(TEST_BUILD_DIR) + "/" + name + "/" + name; }

struct Child {
    pid_t pid = -1;
    fs::path log;
};

// Starts a program with its standard error in `log`; env: NAME=VALUE to set,
// NAME alone to unset.
Child Start(const std::string& program, std::vector<std::string> args, const std::vector<std::string>& env,
            const fs::path& log) {
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
        const std::string var = *e;
        bool changed = false;
        for (const std::string& change : env)
            changed = changed || var.rfind(change.substr(0, change.find('=')) + "=", 0) == 0;
        if (!changed) envs.push_back(var);
    }
    for (const std::string& change : env)
        if (change.find('=') != std::string::npos) envs.push_back(change);
    args.insert(args.begin(), program);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Child c;
    c.log = log;
    if (posix_spawn(&c.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return c;
}

// How long one run of a program may take: a third of the test's time limit,
// so that a run that hangs fails the test with its log, and is ended, before
// the limit stops the test itself.
constexpr int kRunSeconds = TEST_TIME_LIMIT / 3;

// The exit status, or -1 when it was killed or did not end within `seconds`
// (then it is killed).
int Wait(const Child& c, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(c.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

uint32_t Le32(const std::string& b, size_t at) {
    return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

// Bytes of sound in a WAV file whose header agrees with its size; -1 otherwise.
long WavDataBytes(const fs::path& p) {
    const std::string b = Read(p);
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
        b.compare(36, 4, "data") != 0)
        return -1;
    if (Le32(b, 4) != b.size() - 8 || Le32(b, 40) != b.size() - 44 || (b.size() - 44) % 4 != 0) return -1;
    return long(b.size() - 44);
}

size_t Files(const fs::path& dir) {
    std::error_code ec;
    return fs::is_directory(dir, ec) ? size_t(std::distance(fs::directory_iterator(dir), {})) : 0;
}

struct SignalCase {
    const char* program;
    int signal;
    bool window;
};

class SignalEnd : public ::testing::TestWithParam<SignalCase> {};

// The number in the name of the one frame saved in `dir`, or -1.
long SavedFrame(const fs::path& dir) {
    std::error_code ec;
    if (Files(dir) != 1) return -1;
    const std::string name = fs::directory_iterator(dir, ec)->path().stem().string();
    const size_t dash = name.rfind('-');
    return dash == std::string::npos ? -1 : std::strtol(name.c_str() + dash + 1, nullptr, 10);
}

// More frames than a run reaches within the test: only the signal ends it.
constexpr long kManyFrames = 100000000;

// The signal arrives while the program runs: both write sound from their
// first frames, and the signal is sent only once some has been written and
// the program is still running. The end is clean: status 0, a whole WAV file
// and the last frame saved, long before the frame limit.
TEST_P(SignalEnd, EndsCleanlyWithAValidWav) {
    const SignalCase c = GetParam();
#ifndef HOST_HAVE_SDL
    if (c.window) GTEST_SKIP() << "built without the window back-end";
#endif
    const fs::path dir = WorkDir();
    const fs::path disc = DiscSet(dir);
    std::vector<std::string> args = {"--disc", disc.string(), "--fast", "--frames", std::to_string(kManyFrames),
                                     "--wav", (dir / "out.wav").string(), "--screenshot-dir", (dir / "shots").string(),
                                     "--screenshot-every", "1000000", "--card-a", "none"};
    std::vector<std::string> env = {"HOST_WAV_APPEND"};
    if (c.window) {
        args.push_back("--window");
        env.insert(env.end(), {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"});
    }
    const Child child = Start(Program(c.program), args, env, dir / "log.txt");
    ASSERT_GT(child.pid, 0);
    // Still running: not ended, looked at without reaping it.
    auto running = [&] {
        siginfo_t info{};
        return waitid(P_PID, id_t(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    };
    // While the program writes, the file is only sized: reading it whole as
    // it grows (by megabytes a second) would catch its header mid-update and
    // wait out the limit. The whole file is checked once the program ended.
    auto written = [&] {
        std::error_code ec;
        const auto size = fs::file_size(dir / "out.wav", ec);
        return !ec && size > 44 + 4000;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kRunSeconds);
    while (std::chrono::steady_clock::now() < end && running() && !written())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool wasRunning = running();
    if (wasRunning) kill(child.pid, c.signal);
    if (!wasRunning) Wait(child, 1);
    ASSERT_TRUE(wasRunning) << "the program ended before the signal:\n" << Read(child.log);
    EXPECT_EQ(Wait(child, kRunSeconds), 0) << Read(child.log);
    const long data = WavDataBytes(dir / "out.wav");
    EXPECT_GT(data, 4000) << "the WAV file is not valid";
    // The run's last frame is saved although it is not a multiple of the step.
    const long last = SavedFrame(dir / "shots");
    EXPECT_GT(last, 0);
    EXPECT_LT(last, kManyFrames);
}

INSTANTIATE_TEST_SUITE_P(Programs, SignalEnd,
                         ::testing::Values(SignalCase{"launcher", SIGTERM, false}, SignalCase{"launcher", SIGINT, false},
                                           SignalCase{"launcher", SIGTERM, true}, SignalCase{"game", SIGTERM, false},
                                           SignalCase{"game", SIGINT, false}));

TEST(ProgramStart, WindowWithoutADisplayIsRefused) {
    const fs::path dir = WorkDir();
    // The whole screen and a window's scale ask for a window too.
    const std::vector<std::string> asks[] = {{"--window"}, {"--fullscreen"}, {"--scale", "2"}};
    for (const char* program : {"game", "launcher"})
        for (const auto& ask : asks) {
            std::vector<std::string> args = ask;
            args.insert(args.end(), {"--frames", "1"});
            const Child c = Start(Program(program), args, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
                                  dir / "log.txt");
            EXPECT_EQ(Wait(c, 30), 2) << program << " " << ask[0];
            const std::string log = Read(dir / "log.txt");
            EXPECT_EQ(log.rfind(std::string(program) + ": --window: ", 0), 0u) << log;
#ifdef HOST_HAVE_SDL
            EXPECT_NE(log.find("no display"), std::string::npos) << log;
#endif
        }
}

// The window library (and all it brings with it) is loaded only for a window:
// the loader's own account of what it maps (LD_DEBUG=files) names it then and
// only then.
TEST(ProgramStart, OnlyAWindowLoadsTheWindowLibrary) {
    const fs::path dir = WorkDir();
    const fs::path disc = DiscSet(dir);
    for (const char* program : {"game", "launcher"}) {
        const std::vector<std::string> args = {"--disc", disc.string(), "--fast", "--frames", "2", "--card-a", "none"};
        const Child headless = Start(Program(program), args, {"LD_DEBUG=files"}, dir / "log.txt");
        EXPECT_EQ(Wait(headless, kRunSeconds), 0) << program;
        std::string log = Read(dir / "log.txt");
        EXPECT_NE(log.find("file=libc.so"), std::string::npos) << program << ": no account of the libraries:\n" << log;
        EXPECT_EQ(log.find("libSDL2"), std::string::npos) << program << " loaded the window library headless";
#ifdef HOST_HAVE_SDL
        std::vector<std::string> windowed = args;
        windowed.push_back("--window");
        const Child shown = Start(Program(program), windowed,
                                  {"LD_DEBUG=files", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"},
                                  dir / "log.txt");
        EXPECT_EQ(Wait(shown, kRunSeconds), 0) << program;
        log = Read(dir / "log.txt");
        EXPECT_NE(log.find("libSDL2-2.0.so.0"), std::string::npos) << program << " showed no window:\n" << log;
#endif
    }
}

TEST(ProgramStart, OutputsThatCannotBeWrittenAreRefused) {
    const fs::path dir = WorkDir();
    std::ofstream(dir / "a-file") << "x";
    fs::create_directories(dir / "a-folder");
    ASSERT_EQ(::mkfifo((dir / "a-pipe").c_str(), 0600), 0);
    std::ofstream(dir / "huge.input").flush();
    fs::resize_file(dir / "huge.input", (16u << 20) + 1);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--screenshot-dir", (dir / "a-file").string()}, "--screenshot-dir " + (dir / "a-file").string() + ": not a folder"},
        {{"--screenshot-dir", (dir / "a-file" / "x").string()},
         "--screenshot-dir " + (dir / "a-file" / "x").string() + ": cannot make the folder"},
        {{"--wav", (dir / "missing" / "x.wav").string()},
         "--wav " + (dir / "missing" / "x.wav").string() + ": No such file or directory"},
        {{"--wav", (dir / "a-folder").string()}, "--wav " + (dir / "a-folder").string() + ": Is a directory"},
        {{"--wav", "/dev/full"}, "--wav /dev/full: No space left on device"},
        {{"--trace", (dir / "missing" / "t.txt").string()},
         "--trace " + (dir / "missing" / "t.txt").string() + ": No such file or directory"},
        {{"--trace", (dir / "a-folder").string()}, "--trace " + (dir / "a-folder").string() + ": is a folder, not a file"},
        // A pipe would hold the open for ever, a device would be written into.
        {{"--trace", (dir / "a-pipe").string()}, "--trace " + (dir / "a-pipe").string() + ": is a pipe or a device, not a file"},
        {{"--trace", "/dev/full"}, "--trace /dev/full: is a pipe or a device, not a file"},
        // An input script that is no file of a script's size is never read.
        {{"--input", (dir / "a-pipe").string()}, "--input " + (dir / "a-pipe").string() + ": is a pipe or a device, not a file"},
        {{"--input", "/dev/zero"}, "--input /dev/zero: is a pipe or a device, not a file"},
        {{"--input", (dir / "a-folder").string()}, "--input " + (dir / "a-folder").string() + ": is a folder, not a file"},
        {{"--input", (dir / "huge.input").string()},
         "--input " + (dir / "huge.input").string() + ": is 16777217 bytes, more than the 16777216 it may hold"},
        {{"--input", (dir / "missing.input").string()},
         "--input " + (dir / "missing.input").string() + ": No such file or directory"},
    };
    for (const std::string program : {"game", "launcher"})
        for (const auto& c : cases) {
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"--frames", "1", "--card-a", "none"});
            const Child child = Start(Program(program.c_str()), args, {}, dir / "log.txt");
            EXPECT_EQ(Wait(child, 30), 2) << c.message;
            // The launcher writes no trace: the option is not one of its own.
            if (program == "launcher" && c.args[0] == "--trace")
                EXPECT_EQ(Read(dir / "log.txt"), "launcher: unknown option '--trace'\nusage: launcher [options]\n"
                                                 "Try 'launcher --help' for more.\n");
            else
                EXPECT_EQ(Read(dir / "log.txt"), program + ": " + c.message + "\n");
        }
}

TEST(ProgramFrames, AFolderAloneSavesEveryFrameAndTheLast) {
    const fs::path dir = WorkDir();
    const fs::path disc = DiscSet(dir);
    const struct {
        const char* every;
        std::vector<const char*> files;
    } cases[] = {
        {nullptr, {"launcher-000001.png", "launcher-000002.png", "launcher-000003.png", "launcher-000004.png",
                   "launcher-000005.png", "launcher-000006.png"}},
        {"4", {"launcher-000004.png", "launcher-000006.png"}},
    };
    for (const auto& c : cases) {
        const fs::path shots = dir / (c.every ? "every" : "alone");
        std::vector<std::string> args = {"--disc", disc.string(), "--fast", "--frames", "8",
                                         "--screenshot-dir", shots.string(), "--card-a", "none"};
        if (c.every) args.insert(args.end(), {"--screenshot-every", c.every});
        EXPECT_EQ(Wait(Start(Program("launcher"), args, {}, dir / "log.txt"), kRunSeconds), 0)
            << Read(dir / "log.txt");
        EXPECT_EQ(Files(shots), c.files.size());
        for (const char* f : c.files) EXPECT_TRUE(fs::exists(shots / f)) << f;
    }
}

// A reset starts the program again as a new process: its sound goes on in the
// same file, so the file holds the whole run.
TEST(ProgramSound, OneWavFileAcrossAReset) {
    const fs::path dir = WorkDir();
    const fs::path disc = DiscSet(dir);
    std::ofstream(dir / "reset.input") << "10 reset press\n15 reset release\n";
    const long frames = 90;
    const Child c = Start(Program("launcher"),
                          {"--disc", disc.string(), "--fast", "--frames", std::to_string(frames), "--input",
                           (dir / "reset.input").string(), "--wav", (dir / "out.wav").string(), "--card-a", "none"},
                          {"HOST_WAV_APPEND"}, dir / "log.txt");
    EXPECT_EQ(Wait(c, kRunSeconds), 0);
    const std::string log = Read(dir / "log.txt");
    EXPECT_NE(log.find("reset: plain restart"), std::string::npos) << log;
    // Each retrace in fast mode stands for 1/60 s of sound at 32 kHz, 4 bytes a frame.
    const long whole = frames * 32000 / 60 * 4;
    const long data = WavDataBytes(dir / "out.wav");
    EXPECT_GT(data, whole * 95 / 100) << "of " << whole;
    EXPECT_LE(data, whole);
    // A new run starts the file anew.
    const Child again = Start(Program("launcher"),
                              {"--disc", disc.string(), "--fast", "--frames", "30", "--wav",
                               (dir / "out.wav").string(), "--card-a", "none"},
                              {"HOST_WAV_APPEND"}, dir / "log.txt");
    EXPECT_EQ(Wait(again, kRunSeconds), 0);
    EXPECT_LE(WavDataBytes(dir / "out.wav"), 30 * 32000 / 60 * 4);
}

}  // namespace

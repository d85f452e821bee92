// The movie player on movies our tool writes: their size, rate, frames and
// sound, frame-by-frame decoding, going to a frame, and refusing files that
// are no movies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "sdk/audio/ax.h"
#include "sdk/dvd/dvd.h"
#include "sdk/host/host_clock.h"
#include "sdk/movie/movie.h"
#include "tools/common/movie_writer.h"

namespace {

namespace fs = std::filesystem;

// One movie of the test disc: its path below the disc's root, and the spec it was written from,
// which the decoding test draws again to compare with.
struct Written {
    const char* name;
    movietool::MovieSpec spec;
};

// A tone of 0.0 gives a movie without a sound track: wide.bkp is written so and must open with 0
// tracks.
movietool::MovieSpec spec(uint32_t w, uint32_t h, uint32_t fps, uint32_t frames, movietool::Pattern p, double tone) {
    movietool::MovieSpec s;
    s.width = w, s.height = h, s.fps = fps, s.frames = frames, s.pattern = p, s.toneHz = tone;
    return s;
}

// The tests below repeat these sizes, rates and counts as plain numbers (320 * 264 pixels, 20
// frames, four retraces a frame), so a change here has to be made there too.
const Written kMovies[] = {
    {"FMV/logo.bkp", spec(320, 264, 30, 20, movietool::Pattern::Sweep, 440.0)},
    {"FMV/wide.bkp", spec(640, 480, 15, 6, movietool::Pattern::Checker, 0.0)},
};

// The disc folder is made once for the whole suite and shared by its tests. Tests may add files to
// it, but under names of their own, since the movies of kMovies are read by the others.
class MoviePlayer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        HostClockStart(true, std::nullopt);
        // The process id keeps test processes that run at the same time out of each other's
        // folder, which TearDownTestSuite removes whole.
        disc_ = fs::path(TEST_BUILD_DIR) / "test_discs" / ("movie." + std::to_string(getpid()));
        fs::create_directories(disc_ / "FMV");
        for (const Written& w : kMovies) {
            std::vector<uint8_t> bytes;
            std::string why;
            ASSERT_TRUE(movietool::WriteMovie(w.spec, &bytes, &why)) << why;
            write(w.name, bytes);
        }
        DVDSetRootDir(disc_.c_str());
    }
    static void TearDownTestSuite() { fs::remove_all(disc_); }
    // Replaces a file of the same name. The stream makes no folders, so FMV has to exist first.
    static void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(disc_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                            std::streamsize(bytes.size()));
    }
    // A file that cannot be opened gives an empty vector, not an error.
    static std::vector<uint8_t> read(const std::string& name) {
        std::ifstream in(disc_ / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Mean difference of the decoded picture from the one our tool drew.
    static double difference(const MovieImage* image, const movietool::MovieSpec& s, uint32_t frame) {
        // The drawn frame has three bytes a pixel, the decoded one a 32-bit word whose lowest byte
        // matches the first of the three; the top byte is not compared. The image must have the
        // spec's size. If one channel is off by 18 everywhere and the others are exact, the result
        // is 18 / 3 = 6.
        const std::vector<uint8_t> rgb = movietool::DrawFrame(s, frame);
        const uint32_t* px = MovieImagePixels(image);
        double sum = 0.0;
        for (size_t i = 0; i < size_t(s.width) * s.height; ++i)
            for (int c = 0; c < 3; ++c) sum += std::abs(int((px[i] >> (8 * c)) & 0xFF) - int(rgb[i * 3 + size_t(c)]));
        return sum / (double(s.width) * s.height * 3);
    }
    static fs::path disc_;
};
fs::path MoviePlayer::disc_;

TEST_F(MoviePlayer, OpensWithItsSizeRateFramesAndTracks) {
    const struct {
        const char* name;
        uint32_t width, height, rate, divisor;
        int32_t frames, tracks;
    } kCases[] = {
        {"FMV/logo.bkp", 320, 264, 30, 1, 20, 1},
        {"FMV/wide.bkp", 640, 480, 15, 1, 6, 0},
    };
    for (const auto& c : kCases) {
        // Starts as the opposite of what is expected, so the check below passes only if MovieOpen
        // stores its result.
        MovieOpenResult why = MOVIE_OPEN_BAD;
        Movie* m = MovieOpen(c.name, &why);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(why, MOVIE_OPEN_OK);
        EXPECT_EQ(MovieWidth(m), c.width) << c.name;
        EXPECT_EQ(MovieHeight(m), c.height) << c.name;
        EXPECT_EQ(MovieFrameRate(m), c.rate) << c.name;
        EXPECT_EQ(MovieFrameRateDivisor(m), c.divisor) << c.name;
        EXPECT_EQ(MovieFrameCount(m), c.frames) << c.name;
        EXPECT_EQ(MovieTrackCount(m), c.tracks) << c.name;
        EXPECT_EQ(MovieCurrentFrame(m), 0);
        MovieClose(m);
    }
}

TEST_F(MoviePlayer, DecodesEveryFrameAsOurToolDrewIt) {
    for (const Written& w : kMovies) {
        Movie* m = MovieOpen(w.name, nullptr);
        ASSERT_NE(m, nullptr);
        MovieImage* image = MovieImageOpen(MovieWidth(m), MovieHeight(m));
        ASSERT_NE(image, nullptr);
        for (uint32_t f = 0; f < w.spec.frames; ++f) {
            EXPECT_EQ(MovieCurrentFrame(m), int32_t(f));
            ASSERT_TRUE(MovieDecompress(m, image)) << w.name << " frame " << f;
            // Lossy, but far closer to its own frame than to the next one's.
            EXPECT_LT(difference(image, w.spec, f), 6.0) << w.name << " frame " << f;
            // Called once for each frame, the last included: for 20 frames the twentieth call
            // comes at frame 19 and must leave the movie there.
            MovieNextFrame(m);
        }
        // The last frame is where it stays.
        EXPECT_EQ(MovieCurrentFrame(m), int32_t(w.spec.frames) - 1);
        MovieImageClose(image);
        MovieClose(m);
    }
}

TEST_F(MoviePlayer, GoingToAFrameGivesThatFramesPicture) {
    Movie* m = MovieOpen("FMV/logo.bkp", nullptr);
    ASSERT_NE(m, nullptr);
    MovieImage* image = MovieImageOpen(320, 264);
    std::vector<std::vector<uint32_t>> inOrder;
    for (int f = 0; f < 20; ++f, MovieNextFrame(m)) {
        ASSERT_TRUE(MovieDecompress(m, image));
        // Copied, because the next decode writes into the same image. The pointers count pixels,
        // not bytes: 320 * 264 is 84480 of them.
        inOrder.emplace_back(MovieImagePixels(image), MovieImagePixels(image) + 320 * 264);
    }
    // Jumps back and forth, to the last frame and the first. The pictures must match those decoded
    // in order exactly, with no tolerance, so a picture built on the wrong earlier frame fails.
    // The 7 at the end is the position checked after the refused calls.
    for (int32_t f : {13, 2, 19, 0, 7}) {
        ASSERT_TRUE(MovieGoto(m, f));
        EXPECT_EQ(MovieCurrentFrame(m), f);
        ASSERT_TRUE(MovieDecompress(m, image));
        EXPECT_TRUE(std::equal(inOrder[size_t(f)].begin(), inOrder[size_t(f)].end(), MovieImagePixels(image)))
            << "frame " << f;
    }
    // Frames count from 0, so 20 is the first number past the end. A refused call must leave the
    // position alone.
    EXPECT_FALSE(MovieGoto(m, 20));
    EXPECT_FALSE(MovieGoto(m, -1));
    EXPECT_EQ(MovieCurrentFrame(m), 7);
    MovieImageClose(image);
    MovieClose(m);
}

TEST_F(MoviePlayer, RefusesFilesThatAreNoMovieWithAMessage) {
    const std::vector<uint8_t> good = read("FMV/logo.bkp");
    std::vector<uint8_t> garbage(4096);
    // A fixed pattern, 3, 10, 17 and so on, which runs through all 256 byte values before it
    // repeats.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 7 + 3);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } kCases[] = {
        {"FMV/empty.bkp", {}, "MovieOpen: FMV/empty.bkp: the file is empty\n"},
        {"FMV/noise.bkp", garbage, "MovieOpen: FMV/noise.bkp: not a movie file\n"},
        {"FMV/head.bkp", std::vector<uint8_t>(good.begin(), good.begin() + 64),
         "MovieOpen: FMV/head.bkp: not a movie file\n"},
    };
    for (const auto& c : kCases) {
        write(c.name, c.bytes);
        MovieOpenResult why = MOVIE_OPEN_OK;
        // The whole captured text is compared, so a second message would fail the test as well.
        testing::internal::CaptureStderr();
        Movie* m = MovieOpen(c.name, &why);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(m, nullptr) << c.name;
        EXPECT_EQ(why, MOVIE_OPEN_BAD) << c.name;
        EXPECT_EQ(said, c.message);
        // When the checks above hold, m is null here, so MovieClose is called with a null movie
        // too.
        MovieClose(m);
    }
    // A missing file has a result of its own, apart from that of a file which is there but no
    // movie.
    MovieOpenResult why = MOVIE_OPEN_OK;
    EXPECT_EQ(MovieOpen("FMV/none.bkp", &why), nullptr);
    EXPECT_EQ(why, MOVIE_OPEN_NO_FILE);
}

TEST_F(MoviePlayer, AMovieWhoseFramesAreDamagedSaysSoWhenDecoded) {
    // The container stays whole; the pictures' bytes after the first frame
    // are overwritten.
    std::vector<uint8_t> bytes = read("FMV/wide.bkp");
    // Only the middle third is overwritten: of 900 bytes, 300 to 599. This movie has no sound
    // track that could take the damage instead.
    for (size_t i = bytes.size() / 3; i < bytes.size() * 2 / 3; ++i) bytes[i] = 0xFF;
    write("FMV/broken.bkp", bytes);
    Movie* m = MovieOpen("FMV/broken.bkp", nullptr);
    ASSERT_NE(m, nullptr);
    MovieImage* image = MovieImageOpen(MovieWidth(m), MovieHeight(m));
    ASSERT_TRUE(MovieDecompress(m, image));  // the first frame is whole
    int decoded = 0;
    for (int f = 1; f < MovieFrameCount(m); ++f) {
        MovieNextFrame(m);
        decoded += MovieDecompress(m, image);
    }
    // Of the five frames after the first, at least one must fail to decode; which one is left
    // open.
    EXPECT_LT(decoded, MovieFrameCount(m) - 1);
    MovieImageClose(image);
    MovieClose(m);
}

TEST_F(MoviePlayer, TheSoundTrackIsMixedAtItsVolumeOnceTheClockRuns) {
    Movie* m = MovieOpen("FMV/logo.bkp", nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(MovieSetTrackVolume(m, 1, 32768));  // one track only: index 0
    EXPECT_FALSE(MovieSetTrackVolume(m, -1, 32768));
    // The highest sample, of either sign, over twenty mixed audio frames. Each call mixes further
    // on, so the order of the calls matters.
    auto loudest = [] {
        int16_t out[AX_SAMPLES_PER_FRAME * 2];
        int peak = 0;
        for (int frame = 0; frame < 20; ++frame) {
            AXHostMixFrame(out);
            for (int16_t s : out) peak = std::max(peak, std::abs(int(s)));
        }
        return peak;
    };
    EXPECT_EQ(loudest(), 0);  // not started
    ASSERT_TRUE(MovieSetTrackVolume(m, 0, 32768));
    EXPECT_FALSE(MovieWait(m));  // frame 0 is due at once; the clock starts
    const int full = loudest();
    EXPECT_GT(full, 32767 / 5);  // a tone a quarter of full scale
    ASSERT_TRUE(MovieSetTrackVolume(m, 0, 16384));
    const int half = loudest();
    // Half the volume must give half the peak, within a twentieth of the full one: for a peak of
    // 8000, from 3600 to 4400.
    EXPECT_NEAR(half, full / 2, full / 20);
    ASSERT_TRUE(MovieSetTrackVolume(m, 0, 0));
    EXPECT_EQ(loudest(), 0);
    // Back to full volume first, so that the silence after closing cannot come from the volume of
    // 0.
    ASSERT_TRUE(MovieSetTrackVolume(m, 0, 32768));
    MovieClose(m);
    EXPECT_EQ(loudest(), 0);  // closing stops it
}

TEST_F(MoviePlayer, FramesAreDueAtTheirRateByTheClock) {
    Movie* m = MovieOpen("FMV/wide.bkp", nullptr);  // 15 a second: four retraces each
    ASSERT_NE(m, nullptr);
    std::vector<int> waits;
    // Each round counts the waits until the current frame is due, then moves on. Frame 0 is due at
    // once; at 60 retraces a second the others follow after 60 / 15 = 4.
    for (int f = 0; f < 3; ++f) {
        int n = 0;
        while (MovieWait(m)) ++n;  // each wait is one retrace
        waits.push_back(n);
        MovieNextFrame(m);
    }
    EXPECT_EQ(waits, (std::vector<int>{0, 4, 4}));
    MovieClose(m);
}

TEST(MovieImageLayer, RefusesAZeroOrHugeSurface) {
    EXPECT_EQ(MovieImageOpen(0, 264), nullptr);
    EXPECT_EQ(MovieImageOpen(320, 0), nullptr);
    // Only 50000 pixels, fewer than the logo movie's 84480, so it is the width that is refused and
    // not the area.
    EXPECT_EQ(MovieImageOpen(5000, 10), nullptr);
    // A tiny surface is still accepted: being small is no reason to refuse one.
    MovieImage* image = MovieImageOpen(2, 2);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(MovieImageWidth(image), 2u);
    MovieImageClose(image);
}

}  // namespace

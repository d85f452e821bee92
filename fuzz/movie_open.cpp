// The movie player's open and decode over arbitrary file bytes: a modder may
// put any file where a movie belongs.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "sdk/dvd/dvd.h"
#include "sdk/movie/movie.h"
#include "tools/common/movie_writer.h"

namespace fs = std::filesystem;

namespace {

// Every input overwrites one fixed file under a scratch disc root and is opened back through its
// disc path, so the file route is exercised along with the parser. The initializer has to run
// first, since it makes the folder and sets both sFile and the DVD root. An open must either fail
// with a reason or yield a movie whose size, rate and frame count are usable; anything else
// aborts.
fs::path sFile;

void WriteSeeds(const char* dir) {
    int n = 0;
    for (double tone : {0.0, 440.0}) {
        movietool::MovieSpec spec;
        spec.width = 32, spec.height = 24, spec.fps = 10, spec.frames = 4, spec.toneHz = tone;
        std::vector<uint8_t> bytes;
        std::string why;
        if (!movietool::WriteMovie(spec, &bytes, &why)) std::abort();
        std::ofstream(fs::path(dir) / ("seed" + std::to_string(n++)), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fs::path disc = fs::path(FuzzScratchDir("movie_open")) / "disc";
    fs::create_directories(disc / "FMV");
    sFile = disc / "FMV" / "demo1.bkp";
    DVDSetRootDir(disc.c_str());
    if (const char* dir = std::getenv("FUZZ_WRITE_SEEDS")) WriteSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before MovieOpen reads it.
    std::ofstream(sFile, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    MovieOpenResult why = MOVIE_OPEN_OK;
    Movie* m = MovieOpen("FMV/demo1.bkp", &why);
    if (!m) {
        // The reason starts as MOVIE_OPEN_OK, so an open that fails without setting it is caught
        // too.
        if (why == MOVIE_OPEN_OK) std::abort();
        return 0;
    }
    if (MovieWidth(m) == 0 || MovieHeight(m) == 0 || MovieFrameRate(m) == 0 || MovieFrameCount(m) <= 0) std::abort();
    MovieImage* image = MovieImageOpen(MovieWidth(m), MovieHeight(m));
    if (!image) std::abort();
    for (int f = 0; f < 8 && f < MovieFrameCount(m); ++f, MovieNextFrame(m)) MovieDecompress(m, image);
    // The count is above 0 here, so the index is at least 0.
    MovieGoto(m, MovieFrameCount(m) - 1);
    MovieDecompress(m, image);
    MovieImageClose(image);
    MovieClose(m);
    return 0;
}

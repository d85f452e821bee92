#pragma once
// The movie player: opens a movie file of the disc (any container and codec
// the host's decoder libraries read; the content is probed, never the name),
// decodes its pictures frame by frame into an image surface, paces them by the
// console's clock and plays its sound tracks through the voice library's mix.
// The image layer draws a surface into the frame buffer at integer scales.
#include <cstdint>

// Where the player takes its memory: the file's bytes from `alloc`,
// the decoded sound tracks from auxiliary memory (`auxAlloc` returns an
// address, 0 when there is no room; `auxFree` frees the newest block).
struct MovieAllocator {
    void* (*alloc)(uint32_t size);
    void (*free)(void* block);
    uint32_t (*auxAlloc)(uint32_t size);
    void (*auxFree)();
};
// Null goes back to the host's own allocator and no sound.
void MovieSetAllocator(const MovieAllocator* allocator);

enum MovieOpenResult {
    MOVIE_OPEN_OK = 0,
    MOVIE_OPEN_NO_FILE = 1,  // the disc holds no such file
    MOVIE_OPEN_READ = 2,     // the drive failed to read it: worth another try
    MOVIE_OPEN_BAD = 3,      // not a movie the player can play: another try is no use
};

struct Movie;
// Null when it fails; `result` (when not null) says why, and a message says
// what was wrong with the file.
Movie* MovieOpen(const char* path, MovieOpenResult* result);
void MovieClose(Movie* movie);

uint32_t MovieWidth(const Movie* movie);
uint32_t MovieHeight(const Movie* movie);
// Frames a second as rate / divisor.
uint32_t MovieFrameRate(const Movie* movie);
uint32_t MovieFrameRateDivisor(const Movie* movie);
int32_t MovieFrameCount(const Movie* movie);
int32_t MovieCurrentFrame(const Movie* movie);
int32_t MovieTrackCount(const Movie* movie);
// Volume from 0 to 32768 (full); an index outside the tracks is refused.
bool MovieSetTrackVolume(Movie* movie, int32_t track, int32_t volume);

// Makes `frame` the current frame; the clock and the sound go on from there.
bool MovieGoto(Movie* movie, int32_t frame);
// True when the current frame is not due yet; it then waits one retrace, so
// a caller's loop moves on with the clock.
bool MovieWait(Movie* movie);
struct MovieImage;
// Decodes the current frame into the image; false when it cannot be decoded.
bool MovieDecompress(Movie* movie, MovieImage* image);
void MovieNextFrame(Movie* movie);

// The image surface the decoder writes into. `types` lists the surface
// formats the caller accepts in order (kMovieSurfaceRGBA8 and so on); the
// first the layer can write is used.
enum MovieSurfaceType : uint32_t {
    kMovieSurfaceRGBA8 = 1,
    kMovieSurfaceRGB565 = 2,
    kMovieSurfaceYUV420 = 3,
    kMovieSurfaceI8 = 4,
    kMovieSurfaceIA8 = 5,
};
void MovieSetSurfaceTypes(const uint32_t types[5]);
// Null for a zero or oversized size, or when no accepted surface format can
// be written.
MovieImage* MovieImageOpen(uint32_t width, uint32_t height);
void MovieImageClose(MovieImage* image);
uint32_t MovieImageWidth(const MovieImage* image);
uint32_t MovieImageHeight(const MovieImage* image);
// Pixels as r | g << 8 | b << 16 | a << 24, row by row.
const uint32_t* MovieImagePixels(const MovieImage* image);
// Draws the image into the frame buffer with its top left at (x, y), each
// pixel `xscale` by `yscale` (whole numbers of at least 1), blended over what
// is there by `alpha`.
void MovieImageBlit(const MovieImage* image, int32_t x, int32_t y, uint32_t xscale, uint32_t yscale, float alpha);

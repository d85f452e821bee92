#pragma once
// What the movie player's files share: the open movie and its sound tracks.
#include <cstdint>
#include <vector>

#include "sdk/movie/movie.h"
#include "sdk/os/os.h"

extern "C" {
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
}

namespace moviei {

// Sound is decoded at open into 16-bit stereo at the voice library's rate.
constexpr uint32_t kSoundRate = 32000;
// A track's length is capped at ten minutes of that.
constexpr uint64_t kMaxSoundPairs = uint64_t(kSoundRate) * 600;
constexpr uint32_t kMaxTracks = 8;
// Sizes beyond this are refused, so a damaged header cannot ask for a huge
// picture.
constexpr uint32_t kMaxSide = 4096;
// Files beyond this are refused before they are read.
constexpr uint32_t kMaxFileBytes = 64u << 20;

struct Track {
    std::vector<int16_t> host;  // when no auxiliary memory is given
    uint32_t aux = 0;           // address of the samples in auxiliary memory
    uint64_t pairs = 0;
    int32_t volume = 32768;
};

const MovieAllocator& allocator();
void* allocate(uint32_t size);
void release(void* block);

// The decoders of a file's sound streams (at most kMaxTracks), fed the
// packets as the file is read; finishing hands over the tracks and frees them.
struct SoundDecoders;
SoundDecoders* openSound(AVFormatContext* format);
void feedSound(SoundDecoders* sound, const AVPacket* packet);
void finishSound(SoundDecoders* sound, std::vector<Track>* tracks);
// Hands the tracks to auxiliary memory (those that fit) and back.
void storeTracks(std::vector<Track>* tracks);
void freeTracks(std::vector<Track>* tracks);
// The movie whose sound the mix plays, from that sample pair on; null stops it.
void playSound(Movie* movie, uint64_t pair);

}  // namespace moviei

struct Movie {
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    AVCodecContext* video = nullptr;
    std::vector<AVPacket*> packets;
    AVFrame* frame = nullptr;
    SwsContext* sws = nullptr;
    int32_t decoded = -1;    // the frame held in `frame`, -1 none
    size_t nextPacket = 0;   // the next packet the decoder is given
    bool drained = false;    // the decoder was told the packets ended
    uint32_t width = 0, height = 0, rate = 0, divisor = 1;
    int32_t current = 0;
    bool clockRunning = false;
    OSTime start = 0;        // when frame 0 was (or would have been) due
    std::vector<moviei::Track> tracks;
};

// Opening a movie file, its pictures decoded frame by frame and paced by the
// console's clock.
#include "sdk/movie/movie.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

#include "sdk/dvd/dvd.h"
#include "sdk/movie/movie_image.h"
#include "sdk/movie/movie_internal.h"
#include "sdk/movie/movie_memory.h"
#include "sdk/vi/vi.h"

namespace {

// A movie holds at most this many frames (an hour at 60 a second).
constexpr size_t kMaxFrames = 60 * 60 * 60;

void setResult(MovieOpenResult* out, MovieOpenResult r) {
    if (out) *out = r;
}

// Copes with a movie that parse left half built: the FFmpeg free calls accept null, so a failed
// open can come through MovieClose too.
void freeDecoder(Movie* m) {
    for (AVPacket*& p : m->packets) av_packet_free(&p);
    m->packets.clear();
    av_frame_free(&m->frame);
    avcodec_free_context(&m->video);
    sws_freeContext(m->sws);
    m->sws = nullptr;
}

// Reads the container: the picture stream's size, rate and packets, and
// every sound stream decoded. Returns why it refused the file, or null.
const char* parse(Movie* m) {
    // Declared before the closer below so that it is destroyed after it: the format context reads
    // through this input until it is closed.
    moviei::MemoryInput input(m->bytes, m->size);
    if (!input.io()) return "out of memory";
    AVFormatContext* format = avformat_alloc_context();
    if (!format) return "out of memory";
    format->pb = input.io();
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&format, "", nullptr, nullptr) < 0) return "not a movie file";
    // Comes after the open because avformat_open_input frees the context itself when it fails;
    // from here on every return closes it.
    struct Closer {
        AVFormatContext** f;
        ~Closer() { avformat_close_input(f); }
    } closer{&format};
    if (avformat_find_stream_info(format, nullptr) < 0) return "its streams cannot be read";
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0 || !codec) return "no picture stream the player can decode";
    const AVStream* video = format->streams[stream];
    const AVCodecParameters* params = video->codecpar;
    if (params->width <= 0 || params->height <= 0) return "its pictures have no size";
    if (uint32_t(params->width) > moviei::kMaxSide || uint32_t(params->height) > moviei::kMaxSide)
        return "its pictures are too large";
    // The average rate is preferred and the stream's base rate stands in when it is unknown. A
    // file with neither is refused, since ticksAt and pairAt divide by the rate.
    AVRational rate = video->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = video->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) return "it has no frame rate";
    m->width = uint32_t(params->width);
    m->height = uint32_t(params->height);
    m->rate = uint32_t(rate.num);
    m->divisor = uint32_t(rate.den);

    m->video = avcodec_alloc_context3(codec);
    if (!m->video) return "out of memory";
    if (avcodec_parameters_to_context(m->video, params) < 0) return "its picture stream cannot be set up";
    // One thread and exact arithmetic: the same file gives the same pixels.
    m->video->thread_count = 1;
    m->video->flags |= AV_CODEC_FLAG_BITEXACT;
    // A damaged picture is an error, not a picture of its remains.
    m->video->err_recognition = AV_EF_EXPLODE;
    if (avcodec_open2(m->video, codec, nullptr) < 0) return "its picture stream cannot be decoded";
    m->frame = av_frame_alloc();
    if (!m->frame) return "out of memory";

    // From here on each way out must pass through finishSound, which frees the decoders as well as
    // handing over the tracks.
    moviei::SoundDecoders* sound = moviei::openSound(format);
    AVPacket* packet = av_packet_alloc();
    if (!packet) {
        moviei::finishSound(sound, &m->tracks);
        return "out of memory";
    }
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) {
            // The clone holds its own reference to the data, so it outlives the unref below. Past
            // kMaxFrames further pictures are dropped rather than the file refused.
            if (m->packets.size() < kMaxFrames)
                if (AVPacket* copy = av_packet_clone(packet)) m->packets.push_back(copy);
        } else {
            moviei::feedSound(sound, packet);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    moviei::finishSound(sound, &m->tracks);
    if (m->packets.empty()) return "it has no frames";
    return nullptr;
}

// Starts the decoder over from the first packet.
void restart(Movie* m) {
    // Resetting the counters is not enough: the flush discards pictures still inside the decoder
    // and lets it take packets again after a drain.
    avcodec_flush_buffers(m->video);
    m->decoded = -1;
    m->nextPacket = 0;
    m->drained = false;
}

// Decodes until `frame` is the picture held; false when the stream cannot
// give it. Every pass hands the decoder a packet or ends, so it always ends.
bool decodeTo(Movie* m, int32_t frame) {
    // The decoder only runs forward, so an earlier frame means decoding again from packet 0. With
    // frame 10 held, asking for 12 decodes two more pictures, asking for 10 decodes none, and
    // asking for 9 restarts and decodes ten.
    if (frame < m->decoded) restart(m);
    while (m->decoded < frame) {
        const int got = avcodec_receive_frame(m->video, m->frame);
        if (got == 0) {
            ++m->decoded;
            continue;
        }
        // EAGAIN means the decoder wants more input; any other code, the end of the stream
        // included, ends the attempt.
        if (got != AVERROR(EAGAIN)) return false;
        if (m->nextPacket < m->packets.size()) {
            const int sent = avcodec_send_packet(m->video, m->packets[m->nextPacket++]);
            if (sent < 0 && sent != AVERROR(EAGAIN)) return false;
        } else if (!m->drained) {
            m->drained = true;
            // The null packet starts the drain: the decoder gives up the pictures it was holding
            // back, and the loop collects them until it reports the end.
            avcodec_send_packet(m->video, nullptr);
        } else {
            return false;
        }
    }
    return true;
}

// Time of a frame counted from frame 0, worked out afresh from its number so that rounding does
// not add up. At 30000/1001, frame 30 lies 30 × 1001 / 30000 = 1.001 seconds in.
OSTime ticksAt(const Movie* m, int32_t frame) {
    return OSTime(av_rescale(int64_t(frame) * m->divisor, int64_t(OS_TIMER_CLOCK), m->rate));
}

// The same instant as ticksAt, in sample pairs, so that sound and picture agree: at 30000/1001,
// frame 30 gives 30030 × 32000 / 30000 = pair 32032.
uint64_t pairAt(const Movie* m, int32_t frame) {
    return uint64_t(av_rescale(int64_t(frame) * m->divisor, moviei::kSoundRate, m->rate));
}

}  // namespace

Movie* MovieOpen(const char* path, MovieOpenResult* result) {
    av_log_set_level(AV_LOG_QUIET);
    // Set up front so that a null path and a failed DVDOpen both report it; every later outcome
    // overwrites it.
    setResult(result, MOVIE_OPEN_NO_FILE);
    if (!path) return nullptr;
    DVDFileInfo file{};
    if (!DVDOpen(path, &file)) return nullptr;
    const uint32_t size = DVDGetLength(&file);
    if (size == 0 || size > moviei::kMaxFileBytes) {
        DVDClose(&file);
        OSReport("MovieOpen: %s: %s\n", path, size ? "the file is too large" : "the file is empty");
        setResult(result, MOVIE_OPEN_BAD);
        return nullptr;
    }
    Movie* m = new Movie;
    m->size = size;
    m->bytes = static_cast<uint8_t*>(moviei::allocate(size));
    if (!m->bytes) {
        DVDClose(&file);
        OSReport("MovieOpen: %s: no memory for %u bytes\n", path, unsigned(size));
        setResult(result, MOVIE_OPEN_BAD);
        MovieClose(m);
        return nullptr;
    }
    // The size fits int32_t because of the kMaxFileBytes check above. A short read counts as a
    // failure, and the disc file is closed either way, since parsing works on the copy in memory.
    const bool read = DVDRead(&file, m->bytes, int32_t(size), 0) == int32_t(size);
    DVDClose(&file);
    if (!read) {
        setResult(result, MOVIE_OPEN_READ);
        MovieClose(m);
        return nullptr;
    }
    if (const char* why = parse(m)) {
        OSReport("MovieOpen: %s: %s\n", path, why);
        setResult(result, MOVIE_OPEN_BAD);
        MovieClose(m);
        return nullptr;
    }
    setResult(result, MOVIE_OPEN_OK);
    return m;
}

void MovieClose(Movie* m) {
    if (!m) return;
    // The sound stops first, so that the mix is not left reading tracks that are freed below.
    moviei::playSound(nullptr, 0);
    freeDecoder(m);
    moviei::freeTracks(&m->tracks);
    moviei::release(m->bytes);
    delete m;
}

uint32_t MovieWidth(const Movie* m) { return m ? m->width : 0; }
uint32_t MovieHeight(const Movie* m) { return m ? m->height : 0; }
uint32_t MovieFrameRate(const Movie* m) { return m ? m->rate : 0; }
// A null movie gives 1, so dividing the rate by it stays defined.
uint32_t MovieFrameRateDivisor(const Movie* m) { return m ? m->divisor : 1; }
// Counts stored packets, taking each as one picture; nothing is decoded to find the length.
int32_t MovieFrameCount(const Movie* m) { return m ? int32_t(m->packets.size()) : 0; }
int32_t MovieCurrentFrame(const Movie* m) { return m ? m->current : 0; }
int32_t MovieTrackCount(const Movie* m) { return m ? int32_t(m->tracks.size()) : 0; }

bool MovieSetTrackVolume(Movie* m, int32_t track, int32_t volume) {
    if (!m || track < 0 || track >= int32_t(m->tracks.size())) return false;
    m->tracks[size_t(track)].volume = volume < 0 ? 0 : (volume > 32768 ? 32768 : volume);
    return true;
}

// Only moves the position; decoding waits for MovieDecompress. Stopping the clock makes the next
// MovieWait take a new start time and restart the sound at this frame.
bool MovieGoto(Movie* m, int32_t frame) {
    if (!m || frame < 0 || frame >= MovieFrameCount(m)) return false;
    m->current = frame;
    if (m->clockRunning) {
        m->clockRunning = false;
        moviei::playSound(nullptr, 0);
    }
    return true;
}

bool MovieWait(Movie* m) {
    if (!m) return false;
    const OSTime now = OSGetTime();
    if (!m->clockRunning) {
        m->clockRunning = true;
        // Backdates the start so that the current frame is due right now. At 30 frames a second,
        // resuming at frame 90 puts the start 3 seconds back and the sound at pair 96000; frame 91
        // is then due a thirtieth of a second later.
        m->start = now - ticksAt(m, m->current);
        moviei::playSound(m, pairAt(m, m->current));
    }
    // A frame that is due or late returns at once without a retrace, so a caller that has fallen
    // behind runs through frames until it is level with the clock.
    if (now >= m->start + ticksAt(m, m->current)) return false;
    VIWaitForRetrace();
    return true;
}

bool MovieDecompress(Movie* m, MovieImage* image) {
    if (!m || !image || !decodeTo(m, m->current)) return false;
    const AVFrame* f = m->frame;
    if (f->width <= 0 || f->height <= 0) return false;
    // The source size and format come from the decoded picture itself. The scaler is kept between
    // calls and rebuilt only when a size or the format changes.
    m->sws = sws_getCachedContext(m->sws, f->width, f->height, AVPixelFormat(f->format), int(image->width),
                                  int(image->height), AV_PIX_FMT_RGBA, SWS_POINT | SWS_BITEXACT | SWS_ACCURATE_RND,
                                  nullptr, nullptr, nullptr);
    if (!m->sws) return false;
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(image->pixels.data()), nullptr, nullptr, nullptr};
    const int strides[4] = {int(image->width * 4), 0, 0, 0};
    // sws_scale returns the rows it wrote; anything but the image's full height is a failure.
    return sws_scale(m->sws, f->data, f->linesize, 0, f->height, planes, strides) == int(image->height);
}

void MovieNextFrame(Movie* m) {
    // The last frame is where a movie stays.
    if (m && m->current + 1 < MovieFrameCount(m)) ++m->current;
}

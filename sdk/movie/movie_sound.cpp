// A movie's sound tracks: decoded at open into 16-bit stereo at the voice
// library's rate, kept in auxiliary memory and mixed over the voices at each
// track's volume while the movie's clock runs.
#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "sdk/audio/ar.h"
#include "sdk/audio/audio_host.h"
#include "sdk/audio/ax.h"
#include "sdk/movie/movie_internal.h"

namespace moviei {

// Lives from openSound to finishSound. One has no destructor, so its codec and resampler are only
// given back through closeOne; moving a One into the vector just copies those two pointers.
struct SoundDecoders {
    struct One {
        int stream = -1;
        AVCodecContext* codec = nullptr;
        SwrContext* swr = nullptr;
        Track track;
        bool failed = false;
    };
    std::vector<One> tracks;
    AVFrame* frame = nullptr;
};

namespace {

Movie* sPlaying = nullptr;
// Position in the playing movie's sound, in left/right pairs at kSoundRate. All tracks share it.
uint64_t sPair = 0;

void closeOne(SoundDecoders::One& one) {
    avcodec_free_context(&one.codec);
    swr_free(&one.swr);
}

// Converts one decoded frame and adds it to the track's host samples. The resampler is made at the
// first frame, whose layout, format and rate describe what the decoder really puts out.
void append(SoundDecoders::One& one, const AVFrame* frame) {
    if (!one.swr) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&one.swr, &stereo, AV_SAMPLE_FMT_S16, kSoundRate, const_cast<AVChannelLayout*>(&frame->ch_layout),
                                AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
            swr_init(one.swr) < 0) {
            one.failed = true;
            return;
        }
    }
    // An upper bound that also counts samples the resampler still holds back. The vector grows by
    // that much and is cut back afterwards: with 1000 pairs stored, room 1100 and 1058 converted,
    // it goes from 2000 values to 4200 and ends at 4116.
    const int room = swr_get_out_samples(one.swr, frame->nb_samples);
    if (room <= 0) return;
    std::vector<int16_t>& out = one.track.host;
    const size_t at = out.size();
    // A frame that could take the track past the limit is dropped whole.
    if (at / 2 + size_t(room) > kMaxSoundPairs) return;
    out.resize(at + size_t(room) * 2);
    // Taken after the resize, which may move the samples elsewhere.
    uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + at);
    const int got = swr_convert(one.swr, &dst, room, const_cast<const uint8_t**>(frame->extended_data),
                                frame->nb_samples);
    out.resize(at + size_t(std::max(got, 0)) * 2);
}

// Takes frames until the decoder wants more input, reaches its end or the track fails. The shared
// frame is emptied after each one.
void drain(SoundDecoders& s, SoundDecoders::One& one) {
    while (!one.failed && avcodec_receive_frame(one.codec, s.frame) == 0) {
        append(one, s.frame);
        av_frame_unref(s.frame);
    }
}

// Adds the playing movie's tracks onto the interleaved left/right values already in acc.
void mixStream(float* acc, uint32_t pairs) {
    Movie* m = sPlaying;
    if (!m) return;
    for (const Track& t : m->tracks) {
        if (t.volume <= 0 || sPair >= t.pairs) continue;
        // Near a track's end only the rest is mixed: at pair 960 of 1000, a request for 160 mixes
        // 40 pairs, or 80 values.
        const uint32_t n = uint32_t(std::min<uint64_t>(pairs, t.pairs - sPair));
        const int16_t* src = t.host.empty() ? nullptr : t.host.data() + sPair * 2;
        // A pair is two 16-bit samples, hence 4 bytes per pair here but 2 elements in the host
        // vector. A nonzero aux address wins over the host copy.
        if (t.aux) src = reinterpret_cast<const int16_t*>(ARHostMemory(t.aux + uint32_t(sPair * 4), n * 4));
        if (!src) continue;
        // Volume 32768 is full level, so 16384 halves each sample.
        const float gain = float(t.volume) / 32768.0f;
        for (uint32_t i = 0; i < n * 2; ++i) acc[i] += float(src[i]) * gain;
    }
    // Moves on by the full request even when tracks have ended or are silent, so the position
    // keeps pace with the output.
    sPair += pairs;
}

}  // namespace

// Opens a decoder for each audio stream that has one, up to kMaxTracks. Streams that cannot be
// opened are skipped and do not count towards the limit.
SoundDecoders* openSound(AVFormatContext* format) {
    SoundDecoders* s = new SoundDecoders;
    s->frame = av_frame_alloc();
    for (unsigned i = 0; i < format->nb_streams && s->tracks.size() < kMaxTracks; ++i) {
        const AVCodecParameters* params = format->streams[i]->codecpar;
        if (params->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        const AVCodec* codec = avcodec_find_decoder(params->codec_id);
        if (!codec) continue;
        SoundDecoders::One one;
        one.stream = int(i);
        one.codec = avcodec_alloc_context3(codec);
        // The thread count and flags sit between the parameter copy and avcodec_open2 because they
        // must be set before the codec is opened.
        if (!one.codec || avcodec_parameters_to_context(one.codec, params) < 0 ||
            (one.codec->thread_count = 1, one.codec->flags |= AV_CODEC_FLAG_BITEXACT,
             avcodec_open2(one.codec, codec, nullptr) < 0)) {
            closeOne(one);
            continue;
        }
        s->tracks.push_back(std::move(one));
    }
    return s;
}

// Draining after each packet leaves the decoder free to take the next one.
void feedSound(SoundDecoders* s, const AVPacket* packet) {
    if (!s || !s->frame) return;
    for (SoundDecoders::One& one : s->tracks) {
        if (one.stream != packet->stream_index || one.failed) continue;
        // A packet the decoder refuses is left out; the track goes on.
        if (avcodec_send_packet(one.codec, packet) == 0) drain(*s, one);
    }
}

// Ends decoding, hands the tracks over and deletes s, which must not be used again. A failed track
// is passed on too, with zero pairs, so the later ones keep their places.
void finishSound(SoundDecoders* s, std::vector<Track>* tracks) {
    if (!s) return;
    for (SoundDecoders::One& one : s->tracks) {
        // A null packet tells the decoder that the input is over, and it then gives out the frames
        // it was holding.
        if (s->frame && !one.failed && avcodec_send_packet(one.codec, nullptr) == 0) drain(*s, one);
        closeOne(one);
        one.track.pairs = one.track.host.size() / 2;
        tracks->push_back(std::move(one.track));
    }
    av_frame_free(&s->frame);
    delete s;
    storeTracks(tracks);
}

// Moves samples from host to auxiliary memory. Without an auxAlloc callback, or for a track larger
// than AR_SIZE, the samples stay in host memory and mixStream reads them there.
void storeTracks(std::vector<Track>* tracks) {
    const MovieAllocator& a = allocator();
    if (!a.auxAlloc) return;
    for (Track& t : *tracks) {
        const uint64_t bytes = t.pairs * 4;
        if (bytes == 0 || bytes > AR_SIZE) continue;
        const uint32_t addr = a.auxAlloc(uint32_t(bytes));
        uint8_t* dst = addr ? ARHostMemory(addr, uint32_t(bytes)) : nullptr;
        if (!dst) {
            // auxFree takes no address and gives back the newest block, which is the one just
            // taken.
            if (addr && a.auxFree) a.auxFree();
            OSReport("MovieOpen: no room in auxiliary memory for a sound track; it stays silent\n");
            t.pairs = 0;
            t.host.clear();
            continue;
        }
        std::memcpy(dst, t.host.data(), size_t(bytes));
        t.aux = addr;
        t.host.clear();
        // clear alone would keep the vector's capacity allocated.
        t.host.shrink_to_fit();
    }
}

// Blocks taken from auxiliary memory after these tracks must already be gone, or auxFree would
// release those instead.
void freeTracks(std::vector<Track>* tracks) {
    const MovieAllocator& a = allocator();
    // Auxiliary memory is a stack: the newest block goes first.
    for (auto t = tracks->rbegin(); t != tracks->rend(); ++t)
        if (t->aux && a.auxFree) a.auxFree();
    tracks->clear();
}

// Changes movie and position together under the audio lock. Null takes the mixer out; do that
// before the movie goes away, since mixStream reads its tracks through sPlaying.
void playSound(Movie* movie, uint64_t pair) {
    AudioHostLock lock;
    sPlaying = movie;
    sPair = pair;
    AXHostSetStream(movie ? mixStream : nullptr);
}

}  // namespace moviei

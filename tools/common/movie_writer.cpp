/*
 * Renders a test movie from a MovieSpec and encodes it with FFmpeg into an AVI held in memory.
 * WriteMovie opens the streams, writes the header, then alternates between one picture and the
 * sound that belongs to it, and at last flushes the encoders and closes the file. An Encode object
 * owns the FFmpeg objects and lends one frame and one packet to both streams, so each use must set
 * the frame up anew. FFmpeg reaches the output bytes through the writePacket and seekTo callbacks.
 */
#include "tools/common/movie_writer.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

namespace movietool {

namespace {

constexpr uint32_t kSoundRate = 32000;
constexpr int kBarRows = 8;

uint8_t channel(uint32_t rgba, int shift) { return uint8_t(rgba >> shift); }

// Where the pattern shows the accent colour at pixel (x, y) of frame t.
bool accentAt(const MovieSpec& s, int x, int y, uint32_t t) {
    const int cx = int(s.width) / 2, cy = int(s.height) / 2;
    switch (s.pattern) {
    case Pattern::Rings: {
        // Bands 16 pixels wide by distance from the centre; subtracting t moves them outwards one
        // pixel a frame. The added 1024 is a whole number of 32-pixel periods, so it does not
        // shift the pattern, and it keeps the dividend from going negative up to frame 1024.
        const int d = int(std::lround(std::sqrt(double((x - cx) * (x - cx) + (y - cy) * (y - cy)))));
        return ((d + 64 * 16 - int(t)) / 16) % 2 == 0;
    }
    case Pattern::Stripes: return ((x + y + int(t) * 3) / 20) % 2 == 0;
    case Pattern::Checker: return (((x + int(t) * 2) / 32) + (y / 32)) % 2 == 0;
    case Pattern::Sweep: {
        // The band is 40 pixels wide and its left edge starts at -20, half outside the picture. At
        // width 320 and 100 frames, frame 50 puts it at 50 * 360 / 100 - 20 = 160. The 64-bit
        // product cannot overflow for long movies.
        const int band = int((uint64_t(t) * (s.width + 40)) / (s.frames ? s.frames : 1)) - 20;
        return x >= band && x < band + 40;
    }
    }
    return false;
}

// A file in memory: the bytes, and the position the next write goes to.
struct Output {
    std::vector<uint8_t>* bytes;
    int64_t at;
};

int writePacket(void* opaque, uint8_t* buf, int size) {
    Output* o = static_cast<Output*>(opaque);
    if (size <= 0) return 0;
    const size_t end = size_t(o->at) + size_t(size);
    // Grows the vector only when the write passes its end, since the AVI writer seeks back to fill
    // in sizes and must overwrite there without cutting off what follows.
    if (o->bytes->size() < end) o->bytes->resize(end);
    std::memcpy(o->bytes->data() + o->at, buf, size_t(size));
    o->at = int64_t(end);
    return size;
}

int64_t seekTo(void* opaque, int64_t offset, int whence) {
    Output* o = static_cast<Output*>(opaque);
    int64_t to;
    // AVSEEK_FORCE is only a hint added to `whence` and has to be masked out before the
    // comparison. AVSEEK_SIZE asks for the length and must not move the position.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return int64_t(o->bytes->size());
    case SEEK_SET: to = offset; break;
    case SEEK_CUR: to = o->at + offset; break;
    case SEEK_END: to = int64_t(o->bytes->size()) + offset; break;
    default: return -1;
    }
    if (to < 0) return -1;
    o->at = to;
    return to;
}

// Everything the encode holds, freed whatever way it ends.
struct Encode {
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~Encode() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        // FFmpeg may have replaced the buffer passed to avio_alloc_context, so it is freed through
        // the context, and before it, as avio_context_free leaves the buffer alone.
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        avformat_free_context(format);
    }
};

// Sends a frame (null flushes) and writes the packets that come out.
bool encode(Encode& e, AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    if (avcodec_send_frame(codec, frame) < 0) return false;
    // One frame may yield no packet or several. EAGAIN means the encoder wants more input, EOF
    // that a flush is complete; both end the loop as success.
    for (;;) {
        const int got = avcodec_receive_packet(codec, e.packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return false;
        // Timestamps leave the encoder in its own time base, while avformat_write_header may have
        // given the stream another.
        av_packet_rescale_ts(e.packet, codec->time_base, stream->time_base);
        e.packet->stream_index = stream->index;
        // This call takes over the packet's data and leaves the packet blank, ready for the next
        // round.
        if (av_interleaved_write_frame(e.format, e.packet) < 0) return false;
    }
}

bool openVideo(Encode& e, const MovieSpec& s, std::string* why) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) return *why = "this FFmpeg has no MPEG-4 encoder", false;
    e.video = avcodec_alloc_context3(codec);
    if (!e.video) return *why = "out of memory", false;
    AVCodecContext* c = e.video;
    c->width = int(s.width);
    c->height = int(s.height);
    // One tick is one frame, which lets fillPicture use the frame index as timestamp.
    c->time_base = AVRational{1, int(s.fps)};
    c->framerate = AVRational{int(s.fps), 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // At most one second lies between key frames.
    c->gop_size = int(s.fps);
    c->max_b_frames = 0;
    c->thread_count = 1;
    // A fixed quantiser: small files, and no rate control between runs.
    c->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
    c->global_quality = FF_QP2LAMBDA * 12;
    // Must be set before avcodec_open2, which then puts the codec headers into the extradata; the
    // parameters are copied to the stream afterwards for that reason.
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0) return *why = "the MPEG-4 encoder refuses these settings", false;
    e.videoStream = avformat_new_stream(e.format, nullptr);
    if (!e.videoStream || avcodec_parameters_from_context(e.videoStream->codecpar, c) < 0)
        return *why = "out of memory", false;
    e.videoStream->time_base = c->time_base;
    return true;
}

bool openAudio(Encode& e, std::string* why) {
    // The fixed-point encoder is preferred by name; any other MP2 encoder is the fallback.
    const AVCodec* codec = avcodec_find_encoder_by_name("mp2fixed");
    if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (!codec) return *why = "this FFmpeg has no MPEG audio encoder", false;
    e.audio = avcodec_alloc_context3(codec);
    if (!e.audio) return *why = "out of memory", false;
    AVCodecContext* c = e.audio;
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->sample_rate = int(kSoundRate);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&c->ch_layout, &stereo);
    c->bit_rate = 64000;
    // One tick is one sample, so writeSound counts its timestamps in samples.
    c->time_base = AVRational{1, int(kSoundRate)};
    c->thread_count = 1;
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0) return *why = "the MPEG audio encoder refuses these settings", false;
    e.audioStream = avformat_new_stream(e.format, nullptr);
    if (!e.audioStream || avcodec_parameters_from_context(e.audioStream->codecpar, c) < 0)
        return *why = "out of memory", false;
    e.audioStream->time_base = c->time_base;
    return true;
}

// The picture of frame `index` into the frame's planes (BT.601, limited range).
bool fillPicture(Encode& e, const MovieSpec& s, uint32_t index) {
    // The encoder may still hold the previous buffers, so each picture gets new ones. The unref
    // also clears the sound settings writeSound may have left in the shared frame.
    av_frame_unref(e.frame);
    e.frame->format = AV_PIX_FMT_YUV420P;
    e.frame->width = int(s.width);
    e.frame->height = int(s.height);
    if (av_frame_get_buffer(e.frame, 0) < 0) return false;
    const std::vector<uint8_t> rgb = DrawFrame(s, index);
    // Integer weights in 1/256 steps: white gives (220 * 255 + 128) / 256 + 16 = 235 and black 16,
    // the ends of the limited range.
    auto yOf = [](int r, int g, int b) { return uint8_t((66 * r + 129 * g + 25 * b + 128) / 256 + 16); };
    // The colour differences can be negative, so 128 is added to fit a byte; pure blue gives 28688
    // / 256 + 128 = 240.
    auto uOf = [](int r, int g, int b) { return uint8_t((-38 * r - 74 * g + 112 * b + 128) / 256 + 128); };
    auto vOf = [](int r, int g, int b) { return uint8_t((112 * r - 94 * g - 18 * b + 128) / 256 + 128); };
    for (uint32_t y = 0; y < s.height; ++y)
        for (uint32_t x = 0; x < s.width; ++x) {
            const uint8_t* p = &rgb[(size_t(y) * s.width + x) * 3];
            // Rows are linesize bytes apart, which can be more than the width because of
            // alignment.
            e.frame->data[0][y * size_t(e.frame->linesize[0]) + x] = yOf(p[0], p[1], p[2]);
            // Each 2 x 2 block has one U and one V sample, taken from its top left pixel without
            // averaging.
            if (x % 2 == 0 && y % 2 == 0) {
                e.frame->data[1][(y / 2) * size_t(e.frame->linesize[1]) + x / 2] = uOf(p[0], p[1], p[2]);
                e.frame->data[2][(y / 2) * size_t(e.frame->linesize[2]) + x / 2] = vOf(p[0], p[1], p[2]);
            }
        }
    e.frame->pts = int64_t(index);
    // With the fixed quantiser flag the encoder reads the quality from each frame, so the codec's
    // setting is copied here.
    e.frame->quality = e.video->global_quality;
    return true;
}

// Sound frames from sample `from` up to `to`: the tone, faded in and out.
bool writeSound(Encode& e, const MovieSpec& s, int64_t* from, int64_t to, int64_t total) {
    // Sound is made in whole encoder frames, so `*from` may end beyond `to`, and the next call
    // goes on from there. At 30 frames a second with 1152 samples a frame, the first call aims for
    // 1066 and stops at 1152, the second aims for 2133 and stops at 2304.
    const int size = e.audio->frame_size > 0 ? e.audio->frame_size : 1152;
    while (*from < to) {
        av_frame_unref(e.frame);
        e.frame->format = AV_SAMPLE_FMT_S16;
        e.frame->sample_rate = int(kSoundRate);
        e.frame->nb_samples = size;
        av_channel_layout_copy(&e.frame->ch_layout, &e.audio->ch_layout);
        if (av_frame_get_buffer(e.frame, 0) < 0) return false;
        int16_t* out = reinterpret_cast<int16_t*>(e.frame->data[0]);
        for (int i = 0; i < size; ++i) {
            const int64_t n = *from + i;
            double v = 0.0;
            // Samples past the end stay silent and only fill up the last frame.
            if (n < total) {
                // The fade lasts 0.02 seconds, 640 samples, at both ends: sample 320 has half the
                // volume. Without it the tone would start or stop with a click.
                const double fade = std::min(1.0, std::min(double(n), double(total - n)) / (kSoundRate * 0.02));
                v = 0.25 * fade * std::sin(2.0 * M_PI * s.toneHz * double(n) / kSoundRate);
            }
            out[i * 2] = out[i * 2 + 1] = int16_t(std::lrint(v * 32767.0));
        }
        e.frame->pts = *from;
        if (!encode(e, e.audio, e.audioStream, e.frame)) return false;
        *from += size;
    }
    return true;
}

}  // namespace

bool ParsePattern(const std::string& name, Pattern* out, std::string* why) {
    static const struct {
        const char* name;
        Pattern pattern;
    } kNames[] = {{"rings", Pattern::Rings}, {"stripes", Pattern::Stripes}, {"checker", Pattern::Checker},
                  {"sweep", Pattern::Sweep}};
    // `out` is set only on a match and keeps its value for an unknown name.
    for (const auto& n : kNames)
        if (name == n.name) return *out = n.pattern, true;
    *why = "'" + name + "' is not rings, stripes, checker or sweep";
    return false;
}

std::vector<uint8_t> DrawFrame(const MovieSpec& s, uint32_t index) {
    std::vector<uint8_t> rgb(size_t(s.width) * s.height * 3);
    // Counting from index + 1 makes the last frame fill the whole width: with 320 pixels and 100
    // frames, index 49 fills 160. A frame count of 0 counts as full.
    const uint32_t filled = s.frames ? uint32_t(uint64_t(index + 1) * s.width / s.frames) : s.width;
    for (uint32_t y = 0; y < s.height; ++y)
        for (uint32_t x = 0; x < s.width; ++x) {
            uint32_t c = accentAt(s, int(x), int(y), index) ? s.accent : s.color;
            // The bar along the bottom shows how far the movie has come.
            if (y + kBarRows >= s.height) c = x < filled ? s.accent : 0x101010FF;
            // Colours are packed as RRGGBBAA; the lowest byte, alpha, is dropped.
            uint8_t* p = &rgb[(size_t(y) * s.width + x) * 3];
            p[0] = channel(c, 24);
            p[1] = channel(c, 16);
            p[2] = channel(c, 8);
        }
    return rgb;
}

bool WriteMovie(const MovieSpec& s, std::vector<uint8_t>* bytes, std::string* why) {
    av_log_set_level(AV_LOG_ERROR);
    // Odd sizes are refused because the U and V planes have half the width and height.
    if (s.width < 16 || s.height < 16 || s.width > 1920 || s.height > 1080 || s.width % 2 || s.height % 2)
        return *why = "the size must be even, from 16x16 to 1920x1080", false;
    if (s.fps < 1 || s.fps > 60 || s.frames < 1) return *why = "the rate must be 1 to 60 and the frames at least 1", false;
    bytes->clear();
    // Declared before `e` so that it outlives it, because the I/O context keeps a pointer to it.
    Output out{bytes, 0};
    Encode e;
    if (avformat_alloc_output_context2(&e.format, nullptr, "avi", nullptr) < 0 || !e.format)
        return *why = "this FFmpeg has no AVI writer", false;
    e.format->flags |= AVFMT_FLAG_BITEXACT;
    constexpr int kBuffer = 4096;
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
    if (!buffer) return *why = "out of memory", false;
    e.io = avio_alloc_context(buffer, kBuffer, 1, &out, nullptr, writePacket, seekTo);
    if (!e.io) {
        // Until a context has taken the buffer, ~Encode does not know of it and it must be freed
        // here.
        av_free(buffer);
        return *why = "out of memory", false;
    }
    e.format->pb = e.io;
    e.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Both streams have to exist before the header is written. Without a tone e.audio stays null,
    // which the later sound steps test.
    if (!openVideo(e, s, why)) return false;
    if (s.toneHz > 0.0 && !openAudio(e, why)) return false;
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (!e.frame || !e.packet) return *why = "out of memory", false;
    if (avformat_write_header(e.format, nullptr) < 0) return *why = "the AVI writer refuses the streams", false;
    // Calculated in 64 bits from the frame count, so sound and picture end together: 100 frames at
    // 25 a second are 128000 samples.
    const int64_t totalSound = int64_t(s.frames) * kSoundRate / s.fps;
    int64_t soundAt = 0;
    for (uint32_t i = 0; i < s.frames; ++i) {
        if (!fillPicture(e, s, i) || !encode(e, e.video, e.videoStream, e.frame))
            return *why = "the MPEG-4 encoder failed", false;
        // Sound is written up to the end of the picture just encoded, which keeps the two streams
        // close together in the file.
        if (e.audio && !writeSound(e, s, &soundAt, int64_t(i + 1) * kSoundRate / s.fps, totalSound))
            return *why = "the MPEG audio encoder failed", false;
    }
    // A null frame makes the encoders give up what they still hold; this must come before the
    // trailer, after which no packet can be added.
    if (!encode(e, e.video, e.videoStream, nullptr) || (e.audio && !encode(e, e.audio, e.audioStream, nullptr)))
        return *why = "the encoders failed to finish", false;
    if (av_write_trailer(e.format) < 0) return *why = "the AVI writer failed to finish", false;
    // Hands what is left in the I/O buffer to writePacket, so that `bytes` is complete on return.
    avio_flush(e.io);
    return true;
}

}  // namespace movietool

/*
 * Decodes the first video stream of a file into pictures whose luma can be measured, one for each
 * call of Next. The constructor opens the container, picks the stream, opens the decoder and fills
 * in what is known of the clip. After that Next pulls frames from the decoder and calls
 * State::Feed when it runs short of input, until the demuxer is drained and the decoder flushed. A
 * frame whose luma AccessOf finds readable in place is handed on in its own buffer; another goes
 * through libswscale first. Either way the picture shares ownership of the AVFrame, which is freed
 * with its last holder.
 */
#include "tools/analyse/libav_source.h"

#include <cmath>
#include <cstring>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// How a decoded format holds its luma: measured in place, or converted.
enum class LumaAccess { kPlanar, kYuy2, kConvert };

// Judges by the first component, which is luma once RGB and palette formats are ruled out. yuv420p
// and nv12 have 8 bits at step 1 in plane 0 and give kPlanar; yuv420p10le has depth 10 and gives
// kConvert.
LumaAccess AccessOf(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    if (!d || d->nb_components == 0) return LumaAccess::kConvert;
    if (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL |
                    AV_PIX_FMT_FLAG_BE))
        return LumaAccess::kConvert;
    const AVComponentDescriptor& y = d->comp[0];
    // uyvy422 stops here: its luma starts at offset 1, while both layouts handed on begin with a
    // luma byte.
    if (y.depth != 8 || y.shift != 0 || y.offset != 0 || y.plane != 0) return LumaAccess::kConvert;
    if (y.step == 1) return LumaAccess::kPlanar;
    // Y U Y V: the luma at the even bytes, as the YUY2 pass reads it.
    if (y.step == 2 && format == AV_PIX_FMT_YUYV422) return LumaAccess::kYuy2;
    return LumaAccess::kConvert;
}

}  // namespace

// Owns the libav objects and remembers how far decoding has come. The flags input_done, flushed
// and output_done are raised in that order and not lowered again.
struct LibavSource::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    AVPixelFormat scaler_from = AV_PIX_FMT_NONE;
    int stream = -1;
    AVRational time_base{0, 1};
    int64_t first_pts = AV_NOPTS_VALUE;
    bool input_done = false;   // the demuxer is drained
    bool flushed = false;      // the decoder has been told so
    bool output_done = false;  // and has given its last frame
    int damage = 0;
    int drain_errors = 0;
    long long decoded = 0;
    AVPixelFormat first_format = AV_PIX_FMT_NONE;

    // state_ is already complete when LibavSource's constructor throws, so this also releases a
    // half-built state; each of these calls accepts a null pointer.
    ~State() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // Feeds the decoder one packet of our stream (or the end); false when
    // there is nothing more to feed.
    bool Feed() {
        if (flushed) return false;
        if (!input_done) {
            for (;;) {
                const int r = av_read_frame(format, packet);
                if (r < 0) {
                    // As ffmpeg does: a read error ends the input, and the
                    // frames decoded so far stand.
                    if (r != AVERROR_EOF) ++damage;
                    input_done = true;
                    break;
                }
                // Discarding is only a hint to the demuxer, so packets of other streams are still
                // weeded out here.
                if (packet->stream_index != stream) {
                    av_packet_unref(packet);
                    continue;
                }
                const int s = avcodec_send_packet(codec, packet);
                // The one packet serves for every read, so its data is let go here; the decoder
                // holds its own reference to what it still needs.
                av_packet_unref(packet);
                if (s < 0 && s != AVERROR(EAGAIN)) ++damage;
                return true;
            }
        }
        // A null packet starts draining: the decoder then gives up the frames it held back for
        // reordering and threading. The result is still true so that Next goes on to fetch them.
        avcodec_send_packet(codec, nullptr);
        flushed = true;
        return true;
    }
};

LibavSource::LibavSource(const std::string& path) : state_(std::make_unique<State>()) {
    State& s = *state_;
    av_log_set_level(AV_LOG_QUIET);
    // "file:" so that a name such as "concat:a|b" or "http://..." is a file
    // name, and no demuxer (a playlist, say) opens anything but files.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const std::string url = "file:" + path;
    int r = avformat_open_input(&s.format, url.c_str(), nullptr, &options);
    // avformat_open_input leaves the options it did not use in the dictionary, so it is freed
    // whether or not the open succeeded.
    av_dict_free(&options);
    if (r < 0) throw AnalyseError("cannot open: " + AvError(r));
    r = avformat_find_stream_info(s.format, nullptr);
    if (r < 0) throw AnalyseError("cannot read the streams: " + AvError(r));

    for (unsigned i = 0; i < s.format->nb_streams; ++i) {
        const AVStream* st = s.format->streams[i];
        if (s.stream < 0 && st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            s.stream = static_cast<int>(i);
        else
            s.format->streams[i]->discard = AVDISCARD_ALL;
    }
    if (s.stream < 0) throw AnalyseError("has no video stream");
    AVStream* st = s.format->streams[s.stream];
    const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
    if (!decoder)
        throw AnalyseError(std::string("no decoder for its video (") + avcodec_get_name(st->codecpar->codec_id) + ")");
    s.codec = avcodec_alloc_context3(decoder);
    s.packet = av_packet_alloc();
    if (!s.codec || !s.packet) throw AnalyseError("out of memory");
    r = avcodec_parameters_to_context(s.codec, st->codecpar);
    if (r < 0) throw AnalyseError("cannot set up the decoder: " + AvError(r));
    s.codec->pkt_timebase = st->time_base;
    // All cores, frame and slice threads, as ffmpeg itself decodes.
    s.codec->thread_count = 0;
    s.codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    r = avcodec_open2(s.codec, decoder, nullptr);
    if (r < 0) throw AnalyseError("cannot open the decoder: " + AvError(r));
    s.time_base = st->time_base;

    // The container's size serves until decoding starts; Next replaces it with that of the first
    // decoded frame.
    info_.width = st->codecpar->width;
    info_.height = st->codecpar->height;
    const AVRational rate = av_guess_frame_rate(s.format, st, nullptr);
    if (rate.num > 0 && rate.den > 0) {
        info_.fps_numerator = static_cast<unsigned>(rate.num);
        info_.fps_denominator = static_cast<unsigned>(rate.den);
    }
    // The container's own frame count is preferred, and duration times rate is the fallback. The
    // stream's duration comes before the file's, which may cover longer streams.
    if (st->nb_frames > 0) {
        info_.frames_expected = st->nb_frames;
    } else if (rate.num > 0 && rate.den > 0) {
        double seconds = 0;
        if (st->duration > 0 && st->time_base.den > 0)
            seconds = double(st->duration) * st->time_base.num / st->time_base.den;
        else if (s.format->duration > 0)
            seconds = double(s.format->duration) / AV_TIME_BASE;
        // 10 seconds at 30000/1001 make 299.7, rounded to 300. Without a duration, seconds stays 0
        // and so does the count, meaning unknown.
        info_.frames_expected = static_cast<long long>(std::llround(seconds * rate.num / rate.den));
    }
    const char* format_name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(st->codecpar->format));
    info_.description = std::string(avcodec_get_name(st->codecpar->codec_id)) + ", " +
                        (format_name ? format_name : "unknown pixel format");
}

LibavSource::~LibavSource() = default;

int LibavSource::Damage() const { return state_->damage; }

bool LibavSource::Next(Picture& picture) {
    State& s = *state_;
    if (s.output_done) return false;
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    if (!frame) throw AnalyseError("out of memory");
    for (;;) {
        // Receiving comes first on each pass, so finished frames are taken out before another
        // packet is offered. Several packets may go in before the first frame comes out.
        const int r = avcodec_receive_frame(s.codec, frame.get());
        if (r == 0) break;
        if (r == AVERROR_EOF) {
            s.output_done = true;
            return false;
        }
        if (r != AVERROR(EAGAIN)) {
            ++s.damage;  // a picture that failed to decode, passed over as ffmpeg does
            // Draining, a decoder that gives nothing but errors has nothing more to give.
            if (s.flushed && ++s.drain_errors > 64) {
                // The 65th error of the drain ends the clip. The count runs over the whole drain
                // and is not reset by a good frame in between.
                s.output_done = true;
                return false;
            }
            // After the flush Feed has nothing to give and would end the clip at the first error,
            // so the loop just receives again.
            if (s.flushed) continue;
        }
        if (!s.Feed()) {
            s.output_done = true;
            return false;
        }
    }

    const auto format = static_cast<AVPixelFormat>(frame->format);
    const std::string at = "frame " + std::to_string(s.decoded);
    // Frame 0 fixes the size and pixel format that later frames are held to.
    if (s.decoded == 0) {
        s.first_format = format;
        info_.width = frame->width;
        info_.height = frame->height;
    } else if (frame->width != info_.width || frame->height != info_.height) {
        throw AnalyseError(at + " is " + std::to_string(frame->width) + "x" + std::to_string(frame->height) +
                           ", frame 0 " + std::to_string(info_.width) + "x" + std::to_string(info_.height) +
                           ": the clip changes its frame size; cut it where the size changes and analyse each part");
    } else if (format != s.first_format) {
        const char* name = av_get_pix_fmt_name(format);
        throw AnalyseError(at + " changes the pixel format to " + (name ? name : "another") +
                           "; cut it where the format changes and analyse each part");
    }

    const int64_t pts = frame->best_effort_timestamp;
    // Times count from the first known timestamp. With a time base of 1/90000, first_pts 3000 and
    // pts 6003, the picture is at 3003 / 90000, about 0.033 seconds.
    if (pts != AV_NOPTS_VALUE && s.first_pts == AV_NOPTS_VALUE) s.first_pts = pts;
    picture.seconds = pts != AV_NOPTS_VALUE && s.time_base.den > 0
                          ? double(pts - s.first_pts) * s.time_base.num / s.time_base.den
                          : -1;
    ++s.decoded;

    switch (AccessOf(format)) {
        case LumaAccess::kPlanar:
        case LumaAccess::kYuy2: {
            const bool yuy2 = AccessOf(format) == LumaAccess::kYuy2;
            // The row size is in bytes: 720 samples take 720 planar but 1440 in YUY2. The pitch is
            // passed separately because lines may be padded.
            picture.luma = {frame->data[0], frame->linesize[0], yuy2 ? 2 * frame->width : frame->width, frame->height,
                            yuy2 ? LumaLayout::kYuy2 : LumaLayout::kPlanar};
            // The luma view has to be filled before this, since release() leaves `frame` null.
            picture.pixels = std::shared_ptr<const void>(frame.release(), FrameDeleter());
            return true;
        }
        case LumaAccess::kConvert: break;
    }
    // Source and target have the same size, so only the pixel format changes. The context is kept
    // for the frames that follow.
    if (!s.scaler || s.scaler_from != format) {
        sws_freeContext(s.scaler);
        s.scaler = sws_getContext(frame->width, frame->height, format, frame->width, frame->height,
                                  AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
        s.scaler_from = format;
        if (!s.scaler) {
            const char* name = av_get_pix_fmt_name(format);
            throw AnalyseError(at + ": cannot convert " + (name ? name : "its pixel format") + " to 8-bit 4:2:0");
        }
    }
    // Each converted picture gets a buffer of its own, because earlier ones may still be held by
    // the caller. Format and size must be set before av_frame_get_buffer, which works out the
    // planes from them.
    std::unique_ptr<AVFrame, FrameDeleter> out(av_frame_alloc());
    if (!out) throw AnalyseError("out of memory");
    out->format = AV_PIX_FMT_YUV420P;
    out->width = frame->width;
    out->height = frame->height;
    if (av_frame_get_buffer(out.get(), 0) < 0) throw AnalyseError("out of memory");
    sws_scale(s.scaler, frame->data, frame->linesize, 0, frame->height, out->data, out->linesize);
    picture.luma = {out->data[0], out->linesize[0], out->width, out->height, LumaLayout::kPlanar};
    picture.pixels = std::shared_ptr<const void>(out.release(), FrameDeleter());
    return true;
}

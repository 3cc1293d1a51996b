/*
 * Renders a synthetic film scene and weaves its frames into telecined video. Decode maps a video
 * frame to one film frame for the even lines and one for the odd lines, then draws each line from
 * the film frame its field belongs to. The picture depends only on the film frame number and the
 * clip size, so any frame can be rendered in any order with the same result. YV12 is drawn
 * straight into the planes, while YUY2 passes through line_ and is packed line by line.
 */
#include "host/sources/pulldown_source.h"

#include "host/pixel_type.h"
#include "host/script_error.h"
#include "host/sources/yuy2_packing.h"

namespace {

// Film frame offsets within a cycle of four film frames and five video
// frames: AA AB BC CC DD.
const int kTopPhase[5] = {0, 0, 1, 2, 3};
const int kBottomPhase[5] = {0, 1, 2, 2, 3};

// C++ remainders take the sign of the dividend, so negative ones are shifted up: Wrap(-3, 10) is
// 7.
int Wrap(int value, int period) {
    const int r = value % period;
    return r < 0 ? r + period : r;
}

// A triangle wave from 0 up to `span` and back, `span` steps each way.
int Bounce(int t, int span) {
    // Tiny clips give a span of 0, for example height / 2 at height 1, and the remainder by zero
    // must be avoided. With span 24, t = 30 is on the way back and gives 18.
    if (span <= 0) return 0;
    const int p = Wrap(t, 2 * span);
    return p <= span ? p : 2 * span - p;
}

struct Scene {
    int disc_x, disc_y, radius;   // a bright disc gliding across
    int bar_x, bar_width;         // a dark bar sweeping sideways
};

Scene SceneAt(int film, int width, int height) {
    Scene s;
    s.radius = height / 6 > 2 ? height / 6 : 2;
    s.disc_x = width / 8 + Bounce(film * 11, width * 3 / 4);
    s.disc_y = height / 4 + Bounce(film * 5, height / 2);
    s.bar_width = width / 16 > 2 ? width / 16 : 2;
    // Runs from -bar_width to width - 1, so the bar slides in from the left edge and out at the
    // right. At width 640 it is 40 wide and starts at -40, just out of sight.
    s.bar_x = Wrap(film * 17, width + s.bar_width) - s.bar_width;
    return s;
}

}  // namespace

// Five video frames use up four film frames. For n = 7 the cycle starts at film frame 4 and the
// phase is 2, so the top field shows film frame 5 and the bottom field 6. n must not be negative,
// or the table index would be too.
int PulldownSource::TopFilmFrame(int n) {
    return 4 * (n / 5) + kTopPhase[n % 5];
}

int PulldownSource::BottomFilmFrame(int n) {
    return 4 * (n / 5) + kBottomPhase[n % 5];
}

PulldownSource::PulldownSource(int frames, int width, int height, const std::string& pixel_type) {
    if (frames < 1) throw ScriptError("PulldownSource: frames must be at least 1");
    // Frames are rendered, not read: a size beyond 4K would only make a test
    // clip that allocates gigabytes.
    if (width < 1 || width > 4096 || height < 1 || height > 4096)
        throw ScriptError("PulldownSource: width and height must be between 1 and 4096");
    unsigned char type;
    if (pixel_type == "YUY2" || pixel_type == "yuy2")
        type = VideoInfo::CS_YUY2;
    else if (pixel_type == "YV12" || pixel_type == "yv12")
        type = kPixelTypeYV12;
    else
        throw ScriptError("PulldownSource: pixel_type must be \"YUY2\" or \"YV12\", not \"" + pixel_type + "\"");
    vi_.width = width;
    vi_.height = height;
    vi_.fps_numerator = 30000;
    vi_.fps_denominator = 1001;
    vi_.num_frames = frames;
    vi_.pixel_type = type;
    top_field_first_ = true;
}

PulldownSource::~PulldownSource() {
    // Decode uses line_, which is destroyed before the base class, so the worker must end here.
    StopReadAhead();
}

PVideoFrame PulldownSource::NewFrame() {
    if (IsYV12(vi_)) return HostFrame::CreatePlanar(vi_.width, vi_.height);
    return HostFrame::Create(2 * vi_.width, vi_.height);
}

void PulldownSource::RenderLuma(int film, int y, uint8_t* out) const {
    const int w = vi_.width, h = vi_.height;
    const Scene s = SceneAt(film, w, h);
    // Background: a slow vertical gradient with a soft diagonal texture.
    const int base = 48 + y * 96 / (h > 1 ? h : 1);
    const int dy = y - s.disc_y;
    for (int x = 0; x < w; ++x) {
        int v = base + Bounce(x + y + film * 3, 24);
        const int dx = x - s.disc_x;
        if (dx * dx + dy * dy <= s.radius * s.radius) v = 220 - Bounce(x - s.disc_x + 64, 16);
        // Tested after the disc, so the bar covers it where they meet.
        if (x >= s.bar_x && x < s.bar_x + s.bar_width) v = 24;
        out[x] = static_cast<uint8_t>(v > 235 ? 235 : v);
    }
}

// Chroma for `count` samples of luma line `luma_y`, one per `step` pixels.
void PulldownSource::RenderChroma(int film, int luma_y, int count, int step, uint8_t* u, uint8_t* v) const {
    // The same scene as for luma, in luma coordinates: sample i sits at pixel i * step, which
    // keeps the coloured disc on the bright one.
    const Scene s = SceneAt(film, vi_.width, vi_.height);
    const int dy = luma_y - s.disc_y;
    for (int i = 0; i < count; ++i) {
        const int dx = i * step - s.disc_x;
        const bool disc = dx * dx + dy * dy <= s.radius * s.radius;
        u[i] = disc ? 96 : static_cast<uint8_t>(120 + Bounce(i, 16));
        v[i] = disc ? 176 : 128;
    }
}

void PulldownSource::Decode(int n, HostFrame& frame, IScriptEnvironment*) {
    const int w = vi_.width, h = vi_.height;
    const int cw = (w + 1) / 2;
    const int top = TopFilmFrame(n), bottom = BottomFilmFrame(n);
    if (IsYV12(vi_)) {
        uint8_t* luma = frame.GetWritePtr(HostFrame::PLANAR_Y);
        for (int y = 0; y < h; ++y) RenderLuma(y % 2 == 0 ? top : bottom, y, luma + size_t(y) * frame.GetPitch());
        uint8_t* u = frame.GetWritePtr(HostFrame::PLANAR_U);
        uint8_t* v = frame.GetWritePtr(HostFrame::PLANAR_V);
        const int cp = frame.GetPitch(HostFrame::PLANAR_U);
        for (int y = 0; y < (h + 1) / 2; ++y)
            RenderChroma(y % 2 == 0 ? top : bottom, 2 * y, cw, 2, u + size_t(y) * cp, v + size_t(y) * cp);
        return;
    }
    // Holds Y, U and V one after another: width 5 needs 5 + 3 + 3 bytes. The resize comes before
    // the pointers are taken, as it may move the data. One buffer is enough because Decode calls
    // do not overlap.
    line_.resize(size_t(w) + 2 * size_t(cw));
    uint8_t* ly = line_.data();
    uint8_t* lu = ly + w;
    uint8_t* lv = lu + cw;
    uint8_t* dst = frame.GetWritePtr();
    for (int y = 0; y < h; ++y) {
        const int film = y % 2 == 0 ? top : bottom;
        RenderLuma(film, y, ly);
        RenderChroma(film, y, cw, 2, lu, lv);
        PackLineToYUY2(ly, lu, lv, dst + size_t(y) * frame.GetPitch(), w);
    }
}

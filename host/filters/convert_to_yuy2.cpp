/*
 * Turns YV12 or RGB32 frames into packed YUY2. The constructor takes over the child's clip
 * description and changes just its pixel type; Decode then fetches the child's frame and fills the
 * one it is handed. RGB32 lines are converted directly, while YV12 lines first get their chroma
 * interpolated into a scratch line that is then packed with the luma.
 */
#include "host/filters/convert_to_yuy2.h"

#include "host/pixel_type.h"
#include "host/script_error.h"
#include "host/sources/yuy2_packing.h"

ConvertToYUY2::ConvertToYUY2(PClip child) : child_(std::move(child)) {
    vi_ = child_->GetVideoInfo();
    if (!IsYV12(vi_) && !vi_.IsRGB32())
        throw ScriptError("ConvertToYUY2: the clip must be YV12, RGB32 or already YUY2");
    vi_.pixel_type = VideoInfo::CS_YUY2;
}

PVideoFrame ConvertToYUY2::NewFrame() {
    return HostFrame::Create(2 * vi_.width, vi_.height);
}

void ConvertLineRGB32ToYUY2(const uint8_t* bgra, uint8_t* out, int width) {
    // Fixed point in 1/256 steps, with 128 added to round: white gives (220 * 255 + 128) >> 8 =
    // 219, plus 16 is 235; black gives 16.
    auto luma = [](int r, int g, int b) { return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16); };
    int x = 0;
    for (; x + 1 < width; x += 2) {
        const uint8_t* p = bgra + 4 * x;
        const int b0 = p[0], g0 = p[1], r0 = p[2], b1 = p[4], g1 = p[5], r1 = p[6];
        // The sums stay undivided, so the chroma below shifts by 9 instead of 8 and rounds with
        // 256. Each set of chroma weights adds up to 0, so a grey pair gives 128.
        const int r = r0 + r1, g = g0 + g1, b = b0 + b1;  // chroma of the pair's mean
        out[2 * x] = luma(r0, g0, b0);
        out[2 * x + 1] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 256) >> 9) + 128);
        out[2 * x + 2] = luma(r1, g1, b1);
        out[2 * x + 3] = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 256) >> 9) + 128);
    }
    if (x < width) {  // odd width: the last pixel has its luma and U only
        const uint8_t* p = bgra + 4 * x;
        // At width 5 this U goes to byte 9, the last of the row; a V would fall outside it.
        const int b = p[0], g = p[1], r = p[2];
        out[2 * x] = luma(r, g, b);
        out[2 * x + 1] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
    }
}

void ConvertToYUY2::Decode(int n, HostFrame& frame, IScriptEnvironment* env) {
    PVideoFrame src = child_->GetFrame(n, env);
    const int w = vi_.width, h = vi_.height;
    // vi_ already says YUY2, so the source format must be asked of the child.
    if (src->GetRowSize() != (vi_.width * (child_->GetVideoInfo().IsRGB32() ? 4 : 1)) || src->GetHeight() != h)
        throw ScriptError("ConvertToYUY2: frame " + std::to_string(n) + " does not have the clip's size");
    uint8_t* dst = frame.GetWritePtr();
    const int pitch = frame.GetPitch();
    if (child_->GetVideoInfo().IsRGB32()) {
        for (int y = 0; y < h; ++y)
            ConvertLineRGB32ToYUY2(src->GetReadPtr() + size_t(y) * src->GetPitch(), dst + size_t(y) * pitch, w);
        return;
    }
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    chroma_.resize(2 * size_t(cw));
    uint8_t* u = chroma_.data();
    uint8_t* v = u + cw;
    const HostFrame& planes = HostFrame::Of(src);
    const uint8_t* luma = planes.GetReadPtr(HostFrame::PLANAR_Y);
    const uint8_t* su = planes.GetReadPtr(HostFrame::PLANAR_U);
    const uint8_t* sv = planes.GetReadPtr(HostFrame::PLANAR_V);
    const int lp = planes.GetPitch(HostFrame::PLANAR_Y), cp = planes.GetPitch(HostFrame::PLANAR_U);
    for (int y = 0; y < h; ++y) {
        // A chroma line sits between its two luma lines: the nearer chroma
        // line weighs 3, the next one out 1.
        const int near = y / 2;
        int far = y % 2 == 0 ? near - 1 : near + 1;
        if (far < 0) far = 0;
        if (far >= ch) far = ch - 1;
        const uint8_t* un = su + size_t(near) * cp;
        const uint8_t* uf = su + size_t(far) * cp;
        const uint8_t* vn = sv + size_t(near) * cp;
        const uint8_t* vf = sv + size_t(far) * cp;
        for (int i = 0; i < cw; ++i) {
            // Adding 2 rounds to nearest: near 100 and far 60 give 362 >> 2 = 90.
            u[i] = static_cast<uint8_t>((3 * un[i] + uf[i] + 2) >> 2);
            v[i] = static_cast<uint8_t>((3 * vn[i] + vf[i] + 2) >> 2);
        }
        PackLineToYUY2(luma + size_t(y) * lp, u, v, dst + size_t(y) * pitch, w);
    }
}

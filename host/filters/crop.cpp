/*
 * Cuts a rectangle out of each frame by handing out a window into the source's buffer. The
 * constructor resolves and checks the area once, then stores the new size in vi, which GetFrame
 * relies on for every window. For YV12 the chroma planes need a second step, as the window itself
 * moves just the luma.
 */
#include "host/filters/crop.h"

#include <string>

#include "host/frame_buffer.h"
#include "host/pixel_type.h"
#include "host/script_error.h"

Crop::Crop(const PClip& child, int left, int top, int width, int height)
    : GenericVideoFilter(child), left_(left), top_(top) {
    const int w = vi.width, h = vi.height;
    const std::string asked = "Crop(" + std::to_string(left) + ", " + std::to_string(top) + ", " +
                              std::to_string(width) + ", " + std::to_string(height) + ")";
    if (!vi.IsYUY2() && !IsYV12(vi) && !vi.IsRGB32())
        throw ScriptError("Crop: the clip has no pixel type Crop knows");
    if (left < 0 || top < 0) throw ScriptError(asked + ": left and top must not be negative");
    // 64-bit: widths near the int limits must not wrap into a valid area.
    const long long right = width <= 0 ? static_cast<long long>(w) + width : static_cast<long long>(left) + width;
    const long long bottom = height <= 0 ? static_cast<long long>(h) + height : static_cast<long long>(top) + height;
    if (right - left <= 0 || bottom - top <= 0 || right > w || bottom > h)
        throw ScriptError(asked + ": the area lies outside the " + std::to_string(w) + "x" + std::to_string(h) +
                          " clip, or is empty");
    const int new_w = static_cast<int>(right - left), new_h = static_cast<int>(bottom - top);
    if (vi.IsYUY2()) {
        // Two YUY2 pixels share one U and one V, so an odd cut would split a pair.
        if (left % 2 != 0) throw ScriptError(asked + ": a YUY2 clip can only be cut at an even left offset");
        if (new_w % 2 != 0)
            throw ScriptError(asked + ": a YUY2 clip must keep an even width (this gives " + std::to_string(new_w) + ")");
    } else if (IsYV12(vi)) {
        // One chroma sample covers 2x2 luma pixels, so the halved offsets and sizes in GetFrame
        // must come out whole.
        if (left % 2 != 0 || top % 2 != 0 || new_w % 2 != 0 || new_h % 2 != 0)
            throw ScriptError(asked + ": a YV12 clip can only be cut at even offsets to an even size (this gives " +
                              std::to_string(new_w) + "x" + std::to_string(new_h) + ")");
    }
    vi.width = new_w;
    vi.height = new_h;
}

PVideoFrame VANTRICE_CC_STDCALL Crop::GetFrame(int n, IScriptEnvironment* env) {
    PVideoFrame src = child->GetFrame(n, env);
    const int bytes_per_pixel = vi.IsYUY2() ? 2 : vi.IsRGB32() ? 4 : 1;
    const int row_size = vi.width * bytes_per_pixel;
    // vi holds the cropped size by now, so the offsets are added back to test against the full
    // source frame. A larger frame is accepted.
    if (src->GetRowSize() < (left_ * bytes_per_pixel + row_size) || src->GetHeight() < top_ + vi.height)
        throw ScriptError("Crop: frame " + std::to_string(n) + " is smaller than the clip says");
    const int pitch = src->GetPitch();
    // The view keeps the source's pitch and counts as a user of its buffer, so the pixels outlive
    // src.
    PVideoFrame view = HostFrame::Window(src, top_ * pitch + left_ * bytes_per_pixel, pitch, row_size, vi.height);
    if (IsYV12(vi)) {
        const HostFrame& from = HostFrame::Of(src);
        // Both chroma planes have the same pitch, so one offset serves U and V. SetChromaWindow
        // counts from the start of the buffer, hence the plane offsets added to it.
        const int offset = (top_ / 2) * from.GetPitch(HostFrame::PLANAR_U) + left_ / 2;
        HostFrame::Of(view).SetChromaWindow(from.PlaneOffset(HostFrame::PLANAR_U) + offset,
                                            from.PlaneOffset(HostFrame::PLANAR_V) + offset, vi.width / 2,
                                            vi.height / 2);
    }
    return view;
}

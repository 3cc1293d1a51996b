#include "filter/comb_meter_core.h"

#include <cstdio>

// Log lines end in CR LF everywhere. A Windows text-mode stream turns "\n"
// into CR LF itself; elsewhere the stream writes what it is given.
#if defined(_WIN32)
#define COMB_METER_EOL "\n"
#else
#define COMB_METER_EOL "\r\n"
#endif

const char* CombMeterCore::RefuseClip(bool is_yuy2, int num_frames) {
    if (!is_yuy2) return comb_meter_messages::kNotYuy2;
    if (num_frames < 2) return comb_meter_messages::kTooShort;
    return nullptr;
}

const char* CombMeterCore::RefuseClipOfEitherLayout(bool is_yuy2_or_planar_yuv8, int num_frames) {
    if (!is_yuy2_or_planar_yuv8) return comb_meter_messages::kNotYuy2OrPlanar;
    return RefuseClip(true, num_frames);
}

const char* CombMeterCore::RefuseFrame(const FrameView& current) {
    // Four bytes of YUY2 carry two pixels; a planar luma line one byte each.
    const int pixel_pair_bytes = current.layout == LumaLayout::kPlanar ? 2 : 4;
    if (current.row_size % pixel_pair_bytes != 0) return comb_meter_messages::kOddWidth;
    if (current.height % 2 != 0) return comb_meter_messages::kOddHeight;
    return nullptr;
}

bool CombMeterCore::SameGeometry(const FrameView& current, const FrameView& next) {
    // Both frames are addressed with frame n's geometry. A next frame laid
    // out differently would be read past its end or at the wrong places, so
    // such a pair is not measured.
    return next.pitch == current.pitch && next.row_size == current.row_size && next.height == current.height &&
           next.layout == current.layout;
}

bool CombMeterCore::Score(const FrameView& current, const FrameView& next, int (&scores)[10]) const {
    if (!SameGeometry(current, next)) return false;
    // The ten weaves of the four fields Ct, Cb = Ct + pitch, Nt, Nb = Nt + pitch, in log column order.
    WeaveCombFused(current.layout, scores, current.data, next.data, current.row_size, current.height, current.pitch,
                   threshold);
    return true;
}

int FormatLogLine(char (&line)[kLogLineCapacity], int n, const int (&scores)[10], int selector, const char* eol) {
    const unsigned frame = static_cast<unsigned>(n);
    auto u = [&](int column) { return static_cast<unsigned>(scores[column]); };
    int length = 0;
    if (selector >= 0 && selector <= 9) {
        length = std::snprintf(line, sizeof line, "%6u %8u%s", frame, u(selector), eol);
    } else if (selector == 10) {
        length = std::snprintf(line, sizeof line, "%6u %8u %8u %8u %8u %8u %8u %8u %8u %8u %8u%s", frame, u(0), u(1),
                               u(2), u(3), u(4), u(5), u(6), u(7), u(8), u(9), eol);
    }
    return length > 0 ? length : 0;
}

void CombMeterCore::AppendLogLine(int n, const int (&scores)[10]) const {
    FILE* log = std::fopen(log_path, "a");
    if (!log) return;  // an unwritable log is not the script's failure
    char line[kLogLineCapacity];
    const int length = FormatLogLine(line, n, scores, selector, COMB_METER_EOL);
    if (length > 0) std::fwrite(line, 1, static_cast<size_t>(length), log);
    std::fclose(log);
}

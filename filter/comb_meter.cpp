#include "filter/comb_meter.h"

#include <cstdio>

#include "analysis/weave_comb_fused.h"

// Log lines end in CR LF everywhere. A Windows text-mode stream turns "\n"
// into CR LF itself; elsewhere the stream writes what it is given.
#if defined(_WIN32)
#define COMB_METER_EOL "\n"
#else
#define COMB_METER_EOL "\r\n"
#endif

namespace {

void AppendLogLine(const char* log_path, int n, int selector, const int (&scores)[10]) {
    FILE* log = std::fopen(log_path, "a");
    if (!log) return;  // an unwritable log is not the script's failure
    const unsigned frame = static_cast<unsigned>(n);
    auto u = [&](int column) { return static_cast<unsigned>(scores[column]); };
    if (selector >= 0 && selector <= 9) {
        std::fprintf(log, "%6u %8u" COMB_METER_EOL, frame, u(selector));
    } else if (selector == 10) {
        std::fprintf(log, "%6u %8u %8u %8u %8u %8u %8u %8u %8u %8u %8u" COMB_METER_EOL, frame, u(0), u(1), u(2),
                     u(3), u(4), u(5), u(6), u(7), u(8), u(9));
    }
    std::fclose(log);
}

}  // namespace

CombMeter::CombMeter(PClip clip, const char* log_path, int threshold, int selector, IScriptEnvironment* env)
    : GenericVideoFilter(clip), log_path(log_path), threshold(threshold), selector(selector) {
    if (!vi.IsYUY2()) env->ThrowError("vantrice: YUY2 data only (no RGB); use ConvertToYUY2");
    if (vi.num_frames < 2) env->ThrowError("vantrice: more than 2 frames are required");
    vi.num_frames -= 1;
}

PVideoFrame VANTRICE_CC_STDCALL CombMeter::GetFrame(int n, IScriptEnvironment* env) {
    PVideoFrame current = child->GetFrame(n, env);
    const uint8_t* ct = current->GetReadPtr();
    const int pitch = current->GetPitch();
    const int row_size = current->GetRowSize();
    const int height = current->GetHeight();
    if (row_size % 4 != 0) env->ThrowError("vantrice: width must be a multiple of 2; use Crop");
    if (height % 2 != 0) env->ThrowError("vantrice: height must be a multiple of 2; use Crop");

    PVideoFrame next = child->GetFrame(static_cast<int>(static_cast<unsigned>(n) + 1u), env);
    // Both frames are addressed with frame n's geometry. A next frame laid
    // out differently would be read past its end or at the wrong places, so
    // such a pair is not measured and gets no line.
    if (next->GetPitch() != pitch || next->GetRowSize() != row_size || next->GetHeight() != height) return current;

    // The ten weaves of the four fields Ct, Cb = Ct + pitch, Nt, Nb = Nt + pitch, in log column order.
    int scores[10];
    WeaveCombFused(scores, ct, next->GetReadPtr(), row_size, height, pitch, threshold);

    AppendLogLine(log_path, n, selector, scores);
    return current;
}

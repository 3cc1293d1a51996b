#include "filter/comb_meter.h"

#include <cstdio>

#include "analysis/weave_comb.h"

// Log lines end in CR LF everywhere. A Windows text-mode stream turns "\n"
// into CR LF itself; elsewhere the stream writes what it is given.
#if defined(_WIN32)
#define COMB_METER_EOL "\n"
#else
#define COMB_METER_EOL "\r\n"
#endif

namespace {

enum Field { Ct, Cb, Nt, Nb };

// The five WeaveComb calls of a request, as (field_a, field_b).
struct Call {
    Field a;
    Field b;
};
constexpr Call kCalls[5] = {{Ct, Cb}, {Ct, Nb}, {Nt, Cb}, {Ct, Nt}, {Cb, Nb}};

// Log column -> (call, result): result 0 is a over b, 1 is b over a.
struct Column {
    int call;
    int result;
};
constexpr Column kColumns[10] = {
    {0, 0},  // Ct over Cb
    {1, 0},  // Ct over Nb
    {2, 0},  // Nt over Cb
    {0, 1},  // Cb over Ct
    {2, 1},  // Cb over Nt
    {1, 1},  // Nb over Ct
    {3, 0},  // Ct over Nt
    {4, 1},  // Nb over Cb
    {4, 0},  // Cb over Nb
    {3, 1},  // Nt over Ct
};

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

    const uint8_t* fields[4] = {ct, ct + pitch, next->GetReadPtr(), next->GetReadPtr() + pitch};
    int results[5][2];
    for (int i = 0; i < 5; ++i) {
        WeaveComb(results[i][0], results[i][1], fields[kCalls[i].a], fields[kCalls[i].b], row_size, height, pitch,
                  threshold);
    }
    int scores[10];
    for (int c = 0; c < 10; ++c) scores[c] = results[kColumns[c].call][kColumns[c].result];

    AppendLogLine(log_path, n, selector, scores);
    return current;
}

/*
 * Checks a clip and a selector before the filter is built and returns the first objection as text,
 * or an empty string when there is none. The order in RefuseClip matters: a format must be
 * constant before FormatName can name it, and its family must be YUV or GRAY before
 * EightBitConstant looks up the 8-bit format to suggest.
 */
#include "adapters/vapoursynth/clip_refusal.h"

#include <cctype>

namespace {

std::string FormatName(const VSVideoFormat& format, const VSAPI* api) {
    char name[32];  // the API writes at most 32 bytes
    return api->getVideoFormatName(&format, name) ? name : "this format";
}

// The Python constant (vs.GRAY8, vs.YUV420P8) of the 8-bit integer format
// of the same colour family and subsampling: the format's name in capitals.
std::string EightBitConstant(const VSVideoFormat& format, VSCore* core, const VSAPI* api) {
    VSVideoFormat eight;
    // Keeping the family and subsampling turns 10-bit 4:2:0 into YUV420P8; a combination the API
    // rejects falls back to YUV444P8.
    if (!api->queryVideoFormat(&eight, format.colorFamily, stInteger, 8, format.subSamplingW, format.subSamplingH,
                               core))
        return "YUV444P8";
    std::string name = FormatName(eight, api);
    // toupper is defined only for unsigned char values and EOF, hence the cast of a possibly
    // negative char.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

std::string RefuseClip(const VSVideoInfo& vi, VSCore* core, const VSAPI* api) {
    const VSVideoFormat& format = vi.format;
    if (format.colorFamily == cfUndefined)
        return "vantrice: the clip's format varies from frame to frame; make it one format with resize, "
               "e.g. core.resize.Point(clip, format=vs.YUV420P8)";
    // Zero marks a varying dimension. It has to be caught here, since 0 would pass the evenness
    // tests below.
    if (vi.width == 0 || vi.height == 0)
        return "vantrice: the clip's frame size varies; make it one size with resize, "
               "e.g. core.resize.Bicubic(clip, width=720, height=480)";
    const std::string name = FormatName(format, api);
    if (format.colorFamily != cfYUV && format.colorFamily != cfGray)
        return "vantrice: " + name + " is not YUV or GRAY; convert it with resize, "
               "e.g. core.resize.Bicubic(clip, format=vs.YUV444P8, matrix_s=\"709\")";
    if (format.sampleType != stInteger || format.bitsPerSample != 8)
        return "vantrice: " + name + " does not hold 8-bit integer samples; convert it with resize, "
               "e.g. core.resize.Point(clip, format=vs." + EightBitConstant(format, core, api) + ", dither_type=\"none\")";
    if (vi.numFrames < 2)
        return "vantrice: the clip has " + std::to_string(vi.numFrames) +
               " frame; at least 2 are needed, as frame n is measured with frame n+1";
    if (vi.width % 2 != 0)
        return "vantrice: the width, " + std::to_string(vi.width) +
               ", must be even; cut a column with std.Crop, e.g. core.std.Crop(clip, right=1)";
    if (vi.height % 2 != 0)
        return "vantrice: the height, " + std::to_string(vi.height) +
               ", must be even; cut a line with std.Crop, e.g. core.std.Crop(clip, bottom=1)";
    // The empty string means accepted; CreateCombScores goes on to the selector and the log only
    // then.
    return {};
}

std::string RefuseSelector(int selector) {
    if (selector >= 0 && selector <= 10) return {};
    return "vantrice: selector must be 0 to 9 (that column alone) or 10 (all ten scores), not " +
           std::to_string(selector);
}

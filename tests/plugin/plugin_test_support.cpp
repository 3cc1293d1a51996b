/*
 * Gives the plugin tests a folder of their own, synthetic YUY2 clips, and log lines worked out
 * without the filter. MakeClip and MakeFrame turn luma functions into frame bytes; ExpectedColumns
 * takes the same functions through Weave and ExpectedWeaveScore without reading a frame, and
 * LogLine lays the scores out as text. The fixture notes the live clip and frame counts before the
 * plugin is loaded and compares them after the test body. ScratchDir changes the current directory
 * of the whole process, so tests that use it cannot run side by side in threads.
 */
#include "tests/plugin/plugin_test_support.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

ScratchDir::ScratchDir() {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) throw std::runtime_error("getcwd failed");
    previous_ = cwd;
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrice-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so path_ can be copied from pattern only after this
    // call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
}

ScratchDir::~ScratchDir() {
    // The folder is left before it is removed. A destructor must not throw, so a failure here is
    // just printed, and remove_all is used in the form that reports through an error code.
    if (chdir(previous_.c_str()) != 0) std::perror("chdir");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListCurrentDir() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
    // directory_iterator gives entries in no fixed order, so they are sorted to make lists
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

VideoInfo Yuy2Info(int width, int height) {
    VideoInfo vi;
    vi.width = width;
    vi.height = height;
    vi.fps_numerator = 30000;
    vi.fps_denominator = 1001;
    vi.pixel_type = VideoInfo::CS_YUY2;
    return vi;
}

PVideoFrame MakeFrame(int row_size, int height, const LumaFn& luma, int alignment) {
    PVideoFrame frame = HostFrame::Create(row_size, height, alignment, true);
    uint8_t* p = HostFrame::Of(frame).GetWritePtr();
    const int pitch = frame->GetPitch();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < row_size; ++x) {
            // Lines start pitch bytes apart, which may be more than row_size. The odd bytes vary
            // with position and wrap at 256: x = 3, y = 2 gives 111 + 182 + 13 = 306, stored as
            // 50.
            p[y * pitch + x] = (x % 2 == 0) ? uint8_t(luma(y, x)) : uint8_t(37 * x + 91 * y + 13);
        }
    }
    return frame;
}

MemoryClip* MakeClip(int row_size, int height, const std::vector<LumaFn>& frames) {
    // row_size is in bytes and YUY2 has two per pixel, so 8 bytes make a width of 4. The caller
    // gets a bare pointer and has to put it in a PClip, whose reference then decides the clip's
    // life.
    MemoryClip* clip = new MemoryClip(Yuy2Info(row_size / 2, height));
    for (const LumaFn& luma : frames) clip->AddFrame(MakeFrame(row_size, height, luma));
    return clip;
}

int ExpectedWeaveScore(const LumaFn& w, int row_size, int height, int threshold) {
    long long sum = 0;
    if (height >= 15) {
        const int n = (height - 15) / 2 + 1;
        for (int m = 7; m <= 2 * n + 6; ++m) {
            for (int x = 0; x < row_size; x += 2) {
                // Both sums carry a total weight of 8, so adding 4 and dividing by 8 rounds their
                // difference. With even lines at 100 and odd lines at 110, an even m gives 880
                // against 800, hence 84 / 8 = 10, which a threshold of 10 does not count.
                const int mean = w(m - 3, x) + 3 * w(m - 1, x) + 3 * w(m + 1, x) + w(m + 3, x);
                const int line = 2 * (w(m - 2, x) + 2 * w(m, x) + w(m + 2, x));
                const int reduced = (std::abs(mean - line) + 4) / 8;
                if (reduced > threshold) sum += reduced;
            }
        }
    }
    // The score is the sum per 1000 bytes of the frame, chroma included. Eight differences of 10
    // in an 8 x 16 frame give 80 * 1000 / 128 = 625.
    const long long area = (long long)row_size * height;
    return area == 0 ? 0 : int(sum * 1000 / area);
}

LumaFn Weave(const LumaFn& even_frame, int even_parity, const LumaFn& odd_frame, int odd_parity) {
    return [=](int m, int x) {
        const int field_line = m / 2;
        return m % 2 == 0 ? even_frame(2 * field_line + even_parity, x) : odd_frame(2 * field_line + odd_parity, x);
    };
}

std::vector<int> ExpectedColumns(const LumaFn& current, const LumaFn& next, int row_size, int height,
                                 int threshold) {
    // (frame, parity) of the even and the odd field of each column:
    // Ct = (current, 0), Cb = (current, 1), Nt = (next, 0), Nb = (next, 1).
    struct Side {
        bool next;
        int parity;
    };
    const Side ct{false, 0}, cb{false, 1}, nt{true, 0}, nb{true, 1};
    // The order is that of the log's columns, with the even field first in each pair. {ct, cb}
    // gives back the current frame itself, and {ct, nb} puts the next frame's bottom field on the
    // odd lines.
    const Side columns[10][2] = {{ct, cb}, {ct, nb}, {nt, cb}, {cb, ct}, {cb, nt},
                                 {nb, ct}, {ct, nt}, {nb, cb}, {cb, nb}, {nt, ct}};
    std::vector<int> scores;
    for (const auto& c : columns) {
        LumaFn woven = Weave(c[0].next ? next : current, c[0].parity, c[1].next ? next : current, c[1].parity);
        scores.push_back(ExpectedWeaveScore(woven, row_size, height, threshold));
    }
    return scores;
}

std::string LogLine(unsigned frame, const std::vector<int>& scores) {
    std::string line = std::to_string(frame);
    // Numbers are right-aligned, the frame to 6 places and each score to 8 after a space; longer
    // ones widen the line and are not cut.
    if (line.size() < 6) line.insert(0, 6 - line.size(), ' ');
    for (int s : scores) {
        std::string field = std::to_string(s);
        if (field.size() < 8) field.insert(0, 8 - field.size(), ' ');
        line += " " + field;
    }
    return line + "\r\n";
}

void PluginTest::SetUp() {
    // Taken before LoadPlugin, so whatever the plugin leaves behind from loading onwards shows in
    // TearDown.
    clips_before_ = MemoryClip::LiveCount();
    frames_before_ = HostFrame::LiveCount();
    env_.LoadPlugin(VANTRICE_PLUGIN_PATH);
}

void PluginTest::TearDown() {
    // Runs once the test body's locals are gone but while env_ still exists, so a clip or frame
    // held by the environment is counted too.
    EXPECT_EQ(MemoryClip::LiveCount(), clips_before_) << "a clip outlived the test";
    EXPECT_EQ(HostFrame::LiveCount(), frames_before_) << "a frame outlived the test";
}

PClip PluginTest::Call(const PClip& clip, const std::vector<NamedArgument>& named) {
    return env_.Apply("vantrice", {AVSValue(clip)}, named).AsClip();
}

ApplyFunc PluginTest::Apply() const {
    // Null if the plugin did not register the function; callers that use the result directly rely
    // on SetUp having loaded it.
    const RegisteredFunction* f = env_.FindFunction("vantrice");
    return f ? f->apply : nullptr;
}

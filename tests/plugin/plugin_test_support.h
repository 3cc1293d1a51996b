// Shared pieces of the plugin tests: a scratch folder to run in, frames with
// chosen luma, and comb scores worked out on the woven frame itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/environment.h"
#include "host/frame_buffer.h"
#include "host/memory_clip.h"
#include "interface/host_interface.h"
#include "tests/support/file_bytes.h"

// Makes a fresh folder, makes it the current directory, and on destruction
// goes back and removes it.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

bool FileExists(const std::string& path);
// Names in the current folder, sorted.
std::vector<std::string> ListCurrentDir();

// Luma of a frame: value at frame line `line`, byte offset `x` (even).
using LumaFn = std::function<int(int line, int x)>;

VideoInfo Yuy2Info(int width, int height);
// A YUY2 frame whose even bytes follow `luma`; odd (chroma) bytes and the
// padding past the row hold junk, which no score may depend on.
PVideoFrame MakeFrame(int row_size, int height, const LumaFn& luma, int alignment = 64);
// A YUY2 clip of the given frames, all of one geometry.
MemoryClip* MakeClip(int row_size, int height, const std::vector<LumaFn>& frames);

// The score of a weave, computed on the woven frame: every frame line m from
// 7 up to 2n + 6 (n scored field lines) is compared with the mean of the
// other field's lines around it, both taken through the 1-3-3-1 and 1-2-1
// kernels, and the rounded difference counts when above the threshold.
int ExpectedWeaveScore(const LumaFn& woven, int row_size, int height, int threshold);

// The frame woven from a field of `even_frame` (parity 0 top, 1 bottom) on the
// even lines and a field of `odd_frame` on the odd lines.
LumaFn Weave(const LumaFn& even_frame, int even_parity, const LumaFn& odd_frame, int odd_parity);

// The ten log columns of frame n (luma `current`) and n+1 (`next`), each
// woven as its even and odd field name it.
std::vector<int> ExpectedColumns(const LumaFn& current, const LumaFn& next, int row_size, int height,
                                 int threshold);

// A log line as the filter writes it, built from the numbers.
std::string LogLine(unsigned frame, const std::vector<int>& scores);

// Runs every test in a scratch folder with the plugin loaded, and checks at
// the end that no clip or frame outlived the test.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // vantrice(clip, named...) through the matcher, as a script calls it.
    PClip Call(const PClip& clip, const std::vector<NamedArgument>& named = {});
    ApplyFunc Apply() const;

    ScratchDir dir_;
    Environment env_;
    int clips_before_ = 0;
    int frames_before_ = 0;
};

/*
 * Sizes the report's picture window from the frame's dimensions, then has the window placed over
 * synthetic luma planes: one with a combed patch, one flat and one smaller than the window.
 */
#include "tools/report/picture_crop.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PictureSize, AtMost240By180EvenAndWithinTheFrame) {
  const struct { int w, h, pw, ph; } cases[] = {{1920, 1080, 240, 180}, {720, 480, 240, 180}, {201, 99, 200, 98},
                                                {16, 16, 16, 16}};
  for (const auto& c : cases) {
    const CropWindow s = PictureSize(c.w, c.h);
    EXPECT_EQ(s.width, c.pw) << c.w;
    EXPECT_EQ(s.height, c.ph) << c.h;
  }
}

TEST(MostCombedWindow, FindsTheCombedPatchOnAnEvenLine) {
  const int w = 720, h = 480;
  std::vector<uint8_t> luma(static_cast<size_t>(w) * h, 0);
  // A smooth ramp over the whole frame (no combing), and a patch whose lines
  // alternate, as two fields of a moving edge do.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) luma[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((x + y) / 6);
  for (int y = 301; y < 381; ++y)
    for (int x = 500; x < 580; ++x) luma[static_cast<size_t>(y) * w + x] = y % 2 ? 230 : 20;
  const CropWindow size = PictureSize(w, h);
  const CropWindow c = MostCombedWindow(luma.data(), w, h, w, size);
  EXPECT_EQ(c.width, size.width);
  EXPECT_EQ(c.height, size.height);
  EXPECT_EQ(c.y % 2, 0);
  EXPECT_LE(c.x, 500);
  EXPECT_GE(c.x + c.width, 580);
  EXPECT_LE(c.y, 301);
  EXPECT_GE(c.y + c.height, 381);
  EXPECT_LE(c.x + c.width, w);
  EXPECT_LE(c.y + c.height, h);
}

TEST(MostCombedWindow, AFrameWithoutCombingGivesTheCentreAndASmallFrameItself) {
  // With no combing to follow, the window is centred: (640 - 240) / 2 = 200 and (480 - 180) / 2 =
  // 150.
  std::vector<uint8_t> flat(640 * 480, 128);
  const CropWindow c = MostCombedWindow(flat.data(), 640, 480, 640, PictureSize(640, 480));
  EXPECT_EQ(c.x, 200);
  EXPECT_EQ(c.y, 150);
  std::vector<uint8_t> tiny(100 * 60, 7);
  const CropWindow t = MostCombedWindow(tiny.data(), 100, 60, 100, PictureSize(100, 60));
  EXPECT_EQ(t.x, 0);
  EXPECT_EQ(t.y, 0);
  EXPECT_EQ(t.width, 100);
  EXPECT_EQ(t.height, 60);
}

// Where to cut a picture out of a frame so that it shows the combing: the
// window whose lines most often stand out from both their neighbours, the
// mark of two fields of different pictures woven together.
#pragma once

#include <cstdint>

struct CropWindow {
  int x = 0, y = 0, width = 0, height = 0;
};

// The size of the pictures cut from frames of width x height: at most
// 240 x 180 (a pattern of five frames side by side fits a screen), even,
// and no larger than the frame.
CropWindow PictureSize(int width, int height);

// The window of `size` (from PictureSize) over the 8-bit luma plane `luma`
// (`width` x `height`, `pitch` bytes a line) where the combing is strongest;
// its top line is even, so that it keeps the frame's field order. A frame
// without combing gives the centre.
CropWindow MostCombedWindow(const uint8_t* luma, int width, int height, int pitch, CropWindow size);

// This host's pixel types beyond those of the interface. The interface has no
// planar format; the host's own code for YV12 (planar 4:2:0) sets 0x80, which
// no interface code does, so a plugin that looks for YUY2 refuses it. Its
// low bits say one byte per luma sample, so VideoInfo::RowSize gives the
// luma row.
#pragma once

#include "interface/host_interface.h"

constexpr unsigned char kPixelTypeYV12 = 0xA1;

inline bool IsYV12(const VideoInfo& vi) {
    return vi.pixel_type == kPixelTypeYV12;
}

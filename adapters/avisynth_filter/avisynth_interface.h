// The interface header the filter is compiled against. The filter's source
// is the same for interfaces 1 and 2.5, whose classes it uses have the same
// names and members; each adapter builds it against its own header
// (adapters/avisynth_filter/CMakeLists.txt names them).
#pragma once

#if !defined(VANTRICE_AVISYNTH_INTERFACE)
#error "VANTRICE_AVISYNTH_INTERFACE names the interface header, e.g. \"interface/host_interface.h\""
#endif
#include VANTRICE_AVISYNTH_INTERFACE

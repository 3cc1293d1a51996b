// MSVC's debug-report macros, which avisynth.h uses once it sees _MSC_VER
// (clang for the MSVC targets defines it): no debug runtime here, so they
// do nothing, as in a release build.
#pragma once

#define _RPT0(type, msg) ((void)0)
#define _RPT1(type, fmt, a1) ((void)0)
#define _RPT2(type, fmt, a1, a2) ((void)0)
#define _RPT3(type, fmt, a1, a2, a3) ((void)0)
#define _RPT4(type, fmt, a1, a2, a3, a4) ((void)0)
#define _RPT5(type, fmt, a1, a2, a3, a4, a5) ((void)0)
#define _ASSERT(expr) ((void)0)
#define _ASSERTE(expr) ((void)0)

// The compiler marks code that uses floating point with a reference to this
// symbol, which MSVC's static runtime defines.
extern "C" int _fltused = 0x9875;

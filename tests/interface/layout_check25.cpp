// Interface 2.5 compiled for the host's ABI (i686-pc-windows-msvc) with no
// standard headers, as layout_check.cpp does for interface 1: the header's
// static_asserts pin the 32-bit layout, the member pointer types below every
// slot's calling convention, and the objects made here make the compiler lay
// out the vtables that the check compares with vtable_slots25.txt.
#include "interface/host_interface25.h"

// The second type is variadic because its parameter list contains commas, which the preprocessor
// would otherwise take as argument separators. `__is_same` is built into the compiler, so no
// standard header is needed, and the failing expression becomes the error text.
#define SAME_TYPE(a, ...) static_assert(__is_same(a, __VA_ARGS__), #a)

// The calling convention is part of a member pointer's type on this target, so a change in the
// return type, a parameter or the convention stops the build.
SAME_TYPE(decltype(&IClip::GetVersion), int (__stdcall IClip::*)());
SAME_TYPE(decltype(&IClip::GetFrame), PVideoFrame (__stdcall IClip::*)(int, IScriptEnvironment*));
SAME_TYPE(decltype(&IClip::GetParity), bool (__stdcall IClip::*)(int));
// Start and count are 64-bit here, where interface 1 has int, so each takes 8 bytes of the 32-bit
// argument stack.
SAME_TYPE(decltype(&IClip::GetAudio), void (__stdcall IClip::*)(void*, long long, long long, IScriptEnvironment*));
SAME_TYPE(decltype(&IClip::SetCacheHints), void (__stdcall IClip::*)(int, int));
SAME_TYPE(decltype(&IClip::GetVideoInfo), const VideoInfo& (__stdcall IClip::*)());

using Env = IScriptEnvironment;
SAME_TYPE(decltype(&Env::GetCPUFlags), long (__stdcall Env::*)());
SAME_TYPE(decltype(&Env::SaveString), char* (__stdcall Env::*)(const char*, int));
// A function with variable arguments has to be __cdecl: only the caller knows how many bytes it
// pushed, so only the caller can remove them.
SAME_TYPE(decltype(&Env::Sprintf), char* (__cdecl Env::*)(const char*, ...));
SAME_TYPE(decltype(&Env::VSprintf), char* (__stdcall Env::*)(const char*, void*));
SAME_TYPE(decltype(&Env::ThrowError), void (__cdecl Env::*)(const char*, ...));
SAME_TYPE(decltype(&Env::AddFunction), void (__stdcall Env::*)(const char*, const char*, ApplyFunc, void*));
SAME_TYPE(decltype(&Env::FunctionExists), bool (__stdcall Env::*)(const char*));
// A top-level const on a by-value parameter is not part of a function's type, so this line pins
// that the AVSValue is passed by value, not that it is const.
SAME_TYPE(decltype(&Env::Invoke), AVSValue (__stdcall Env::*)(const char*, const AVSValue, const char**));
SAME_TYPE(decltype(&Env::GetVar), AVSValue (__stdcall Env::*)(const char*));
SAME_TYPE(decltype(&Env::SetVar), bool (__stdcall Env::*)(const char*, const AVSValue&));
SAME_TYPE(decltype(&Env::SetGlobalVar), bool (__stdcall Env::*)(const char*, const AVSValue&));
SAME_TYPE(decltype(&Env::PushContext), void (__stdcall Env::*)(int));
SAME_TYPE(decltype(&Env::PopContext), void (__stdcall Env::*)());
SAME_TYPE(decltype(&Env::NewVideoFrame), PVideoFrame (__stdcall Env::*)(const VideoInfo&, int));
SAME_TYPE(decltype(&Env::MakeWritable), bool (__stdcall Env::*)(PVideoFrame*));
SAME_TYPE(decltype(&Env::BitBlt),
          void (__stdcall Env::*)(unsigned char*, int, const unsigned char*, int, int, int));
SAME_TYPE(decltype(&Env::AtExit), void (__stdcall Env::*)(ShutdownFunc, void*));
SAME_TYPE(decltype(&Env::CheckVersion), void (__stdcall Env::*)(int));
SAME_TYPE(decltype(&Env::Subframe), PVideoFrame (__stdcall Env::*)(PVideoFrame, int, int, int, int));
SAME_TYPE(decltype(&Env::SetMemoryMax), int (__stdcall Env::*)(int));
SAME_TYPE(decltype(&Env::SetWorkingDir), int (__stdcall Env::*)(const char*));
SAME_TYPE(decltype(&Env::ManageCache), void* (__stdcall Env::*)(int, void*));
SAME_TYPE(decltype(&Env::PlanarChromaAlignment), bool (__stdcall Env::*)(int));
SAME_TYPE(decltype(&Env::SubframePlanar),
          PVideoFrame (__stdcall Env::*)(PVideoFrame, int, int, int, int, int, int, int));

// Functions of these two types are __cdecl, unlike the plugin's entry point below, which is
// __stdcall. Mixing them up would leave the stack pointer wrong after a call.
SAME_TYPE(ApplyFunc, AVSValue (__cdecl*)(AVSValue, void*, IScriptEnvironment*));
SAME_TYPE(ShutdownFunc, void (__cdecl*)(void*, IScriptEnvironment*));
SAME_TYPE(PluginInit2Func, const char* (__stdcall*)(IScriptEnvironment*));
SAME_TYPE(decltype(&AvisynthPluginInit2), PluginInit2Func);

static_assert(sizeof(void*) == 4, "the 32-bit build");

namespace {

// The `override` on the destructor compiles only while the base destructor is virtual.
class SomeEnvironment : public IScriptEnvironment {
public:
    ~SomeEnvironment() override {}
};

// An empty clip reference is enough to call the base constructor; constructing the object is what
// requires its vtable.
class SomeFilter : public GenericVideoFilter {
public:
    SomeFilter() : GenericVideoFilter(PClip()) {}
};

}  // namespace

// Stands outside the unnamed namespace: with external linkage the compiler must emit it, and with
// it the construction of SomeFilter.
IClip* MakeFilter() {
    return new SomeFilter;
}

// The downcast holds only for an object that really is a SomeEnvironment.
void DestroyEnvironment(IScriptEnvironment* env) {
    delete static_cast<SomeEnvironment*>(env);
}

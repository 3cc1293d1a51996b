// The vtable that every RTTI type descriptor points at. msvcrt.dll exports
// it on x86 only; the descriptors need its address, not its contents (the
// runtime compares types by their names), so one slot, the destructor that
// no one calls, is enough.
namespace {
void TypeInfoDestructor() {}
}  // namespace

extern "C" void (*const type_info_vtable[1])() __asm__("??_7type_info@@6B@") = {TypeInfoDestructor};

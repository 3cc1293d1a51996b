// The image's load configuration, which MSVC's static runtime supplies: it
// points the loader at the table of exception handlers that the linker
// collects from the objects (SafeSEH). The host's exceptions unwind through
// the plugin's frames, and Windows calls a frame's handler only when it is in
// that table; without one, the linker would mark the image "no SEH" and the
// unwinding would stop at the plugin's first frame.
extern "C" void* __safe_se_handler_table[];
extern "C" char __safe_se_handler_count;  // its address is the count

namespace {

// IMAGE_LOAD_CONFIG_DIRECTORY32 up to the SEH fields (72 bytes).
struct LoadConfig {
    unsigned long size;
    unsigned long time_date_stamp;
    unsigned short major_version;
    unsigned short minor_version;
    unsigned long global_flags_clear;
    unsigned long global_flags_set;
    unsigned long critical_section_default_timeout;
    unsigned long decommit_free_block_threshold;
    unsigned long decommit_total_free_threshold;
    void* lock_prefix_table;
    unsigned long maximum_allocation_size;
    unsigned long virtual_memory_threshold;
    unsigned long process_heap_flags;
    unsigned long process_affinity_mask;
    unsigned short csd_version;
    unsigned short dependent_load_flags;
    void* edit_list;
    void* security_cookie;  // none: no stack cookies here
    void** se_handler_table;
    unsigned long se_handler_count;
};
static_assert(sizeof(LoadConfig) == 72, "IMAGE_LOAD_CONFIG_DIRECTORY32 to SEHandlerCount");

}  // namespace

extern "C" const LoadConfig _load_config_used = {
    sizeof(LoadConfig), 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, nullptr, nullptr,
    __safe_se_handler_table, reinterpret_cast<unsigned long>(&__safe_se_handler_count),
};

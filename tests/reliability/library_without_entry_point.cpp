// A loadable library that is not a plugin: it exports a function, but not
// the entry point (nor one under a near name the loader must not accept).
extern "C" int AvisynthPluginInit2(void*) {
    return 0;
}

extern "C" int avisynthplugininit(void*) {
    return 0;
}

// What the entry point registers, seen through the real loader.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/environment.h"
#include "host/plugin_library.h"

namespace {

// Records every registration instead of keeping it.
class RecordingEnvironment : public Environment {
public:
    struct Registration {
        std::string name;
        std::string params;
        ApplyFunc apply;
        void* user_data;
    };
    void VANTRICE_CC_STDCALL AddFunction(const char* name, const char* params, ApplyFunc apply,
                                         void* user_data) override {
        // The copies keep the record independent of the plugin's memory, as env is destroyed after
        // ClosePluginLibrary. A null pointer is replaced by text because building a std::string
        // from one is undefined.
        registrations.push_back({name ? name : "(null)", params ? params : "(null)", apply, user_data});
    }
    std::vector<Registration> registrations;
};

// Takes the loader's steps one by one instead of calling LoadPlugin, so that the entry point's
// return value can be checked.
TEST(Registration, EntryPointRegistersOneFunctionAndReturnsNull) {
    void* library = OpenPluginLibrary(VANTRICE_PLUGIN_PATH);
    PluginInitFunc init = FindPluginEntryPoint(library, VANTRICE_PLUGIN_PATH);
    RecordingEnvironment env;
    const char* result = init(&env);
    EXPECT_EQ(result, nullptr);
    ASSERT_EQ(env.registrations.size(), 1u);
    EXPECT_EQ(env.registrations[0].name, "vantrice");
    EXPECT_EQ(env.registrations[0].params, "c[param1]s[param2]i[param3]i");
    EXPECT_NE(env.registrations[0].apply, nullptr);
    EXPECT_EQ(env.registrations[0].user_data, nullptr);
    // Closed after the checks, because apply points into the library.
    ClosePluginLibrary(library);
}

TEST(Registration, LoadPluginMakesVantriceCallableUnderAnyCase) {
    Environment env;
    EXPECT_EQ(env.FindFunction("vantrice"), nullptr);
    env.LoadPlugin(VANTRICE_PLUGIN_PATH);
    // The lookup ignores case, while the stored name keeps the spelling it was registered with.
    const RegisteredFunction* f = env.FindFunction("VanTrice");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->name, "vantrice");
    EXPECT_EQ(f->params_text, "c[param1]s[param2]i[param3]i");
    // The c stands alone, unnamed and required, and a bracketed name belongs to the type letter
    // behind it, which puts param3 at index 3.
    ASSERT_EQ(f->params.size(), 4u);
    EXPECT_EQ(f->params[0].type, 'c');
    EXPECT_FALSE(f->params[0].optional);
    EXPECT_EQ(f->params[3].name, "param3");
    EXPECT_EQ(f->user_data, nullptr);
}

}  // namespace

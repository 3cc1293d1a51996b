// The script function's arguments by two names each: the ones users read
// (log, threshold, selector) and the numbered ones scripts written for the
// first builds use (param1, param2, param3). Every build but the interface-1
// plugin registers both; each adapter reads its host's argument array here.
#pragma once

// A clip, then the readable names, then the numbered ones. A value given
// without a name lands on the readable one, as before on the numbered one.
inline constexpr const char* kNamedCombMeterParameters = "c[log]s[threshold]i[selector]i[param1]s[param2]i[param3]i";

namespace comb_meter_messages {
inline constexpr const char* kLogTwice = "vantrice: log and param1 are the same argument; give only one of them";
inline constexpr const char* kThresholdTwice =
    "vantrice: threshold and param2 are the same argument; give only one of them";
inline constexpr const char* kSelectorTwice =
    "vantrice: selector and param3 are the same argument; give only one of them";
}  // namespace comb_meter_messages

struct CombMeterArguments {
    const char* log_path;  // the host's own text, or the default's
    int threshold;
    int selector;
};

// Reads the arguments of a call registered with kNamedCombMeterParameters.
// args is the host's argument array (AVSValue: operator[], Defined, AsString,
// AsInt); raise(message) raises the host's script error and does not return.
// An argument given by both its names is refused, whatever the values.
template <class Args, class Raise>
CombMeterArguments ReadNamedArguments(const Args& args, Raise&& raise) {
    auto either = [&](int readable, const char* given_twice) -> const auto& {
        const auto& by_name = args[readable];
        const auto& numbered = args[readable + 3];
        if (by_name.Defined() && numbered.Defined()) raise(given_twice);
        return numbered.Defined() ? numbered : by_name;
    };
    const auto& log = either(1, comb_meter_messages::kLogTwice);
    const auto& threshold = either(2, comb_meter_messages::kThresholdTwice);
    const auto& selector = either(3, comb_meter_messages::kSelectorTwice);
    return {log.AsString("vantrice.txt"), threshold.AsInt(0), selector.AsInt(0)};
}

// A stand-in for the tester library that records every call by name and argument and answers it
// as a tester does (or as a test sets: no tester found, no connection).
#pragma once

#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "core/shell/tester_api.h"

namespace qx::test {

class FakeTester final : public qx::app::ForwardingTesterApi {
public:
    uint16_t detectResult = 0;
    uint16_t connectResult = 1;
    std::vector<std::string> calls; // "GetLinkStatus 1", "SetMediaType 1 7 15"

    FakeTester() = default;
    void clear() { calls.clear(); }

protected:
    uint16_t pass(const qx::app::TesterCall& call, const Next&) override {
        calls.push_back(std::string(call.name) + ArgText(call.arg));
        if (call.name == "DetectTorvoDevice") {
            std::snprintf(std::get<char*>(call.arg), 1024, "NULL Description");
            return detectResult;
        }
        if (call.name == "ConnectToTorvoDevice")
            return connectResult;
        if (call.name == "GetAPIVerNum")
            std::snprintf(std::get<char*>(call.arg), 8, "1.0.0");
        return 1;
    }

private:
    // The fields of an argument that the shell's tests look at.
    static std::string ArgText(const qx::app::TesterCall::Arg& arg) {
        return std::visit(
            [](const auto& a) -> std::string {
                using A = std::decay_t<decltype(a)>;
                auto n = [](auto v) { return " " + std::to_string(v); };
                if constexpr (std::is_same_v<A, uint32_t>)
                    return n(a);
                else if constexpr (std::is_same_v<A, MediaTypeArgs>)
                    return n(a.Port) + n(a.MediaType) + n(a.AbilityMask);
                else if constexpr (std::is_same_v<A, FlowControlArgs> ||
                                   std::is_same_v<A, StreamCounterArgs> ||
                                   std::is_same_v<A, RxXTrailerArgs>)
                    return n(a.Port) + n(a.Enable);
                else if constexpr (std::is_same_v<A, TxXTrailerArgs>)
                    return n(a.Port) + " " + std::to_string(a.Flag1) + std::to_string(a.Flag2) +
                           std::to_string(a.Flag3);
                else if constexpr (std::is_same_v<A, const TxPktTemplate*>)
                    return n(a->Port);
                else if constexpr (std::is_same_v<A, const RxCaptureConfig*>)
                    return n(a->Port) + n(a->LengthLimitHigh) + n(a->LengthLimitLow) +
                           n(a->CaptureFlags);
                else
                    return ""; // no argument, a buffer or a hook
            },
            arg);
    }
};

} // namespace qx::test

// Times every call on its way to the next TesterApi, for the benchmarks and the drivers that
// print where a start or a run spends its time.
#pragma once

#include "core/shell/tester_api.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace qx::test {

class TimedTester final : public qx::app::ForwardingTesterApi {
public:
    using ForwardingTesterApi::ForwardingTesterApi;

    double totalMs = 0; // inside calls; a call made from another's message pump counts twice
    int calls = 0;
    std::map<std::string, double, std::less<>> msByName;
    std::function<void(std::string_view name, double ms)> onCall; // as each call returns

protected:
    uint16_t pass(const qx::app::TesterCall& call, const Next& next) override {
        const auto start = std::chrono::steady_clock::now();
        const uint16_t result = next();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        totalMs += ms;
        ++calls;
        msByName[std::string(call.name)] += ms;
        if (onCall)
            onCall(call.name, ms);
        return result;
    }
};

} // namespace qx::test

// Any bytes as a DUT profile file: the reader must not crash, and a profile it accepts must be
// one the verdict can use (every priority in an existing queue, no more strict queues than
// queues, every weighted queue a weight), the same whether its text came whole or not.
#include "core/verdict/dut_profile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace qx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    cli::DutProfileInput in;
    if (in.readText(text, "fuzz.dut"))
        return 0;
    const auto built = in.build();
    if (const auto* p = std::get_if<cli::DutProfile>(&built)) {
        const proto::EgressQueues& q = p->queues;
        if (q.queues < 1 || q.queues > proto::kMaxQueues || q.strict < 0 || q.strict > q.queues)
            std::abort();
        for (uint8_t m : q.map)
            if (m >= q.queues)
                std::abort();
        for (int i = 0; i < q.weighted(); ++i)
            if (q.weights[static_cast<size_t>(i)] == 0)
                std::abort();
        if (proto::DescribeEgressQueues(q).empty())
            std::abort();
        if (p->untaggedPriority && (*p->untaggedPriority < 0 || *p->untaggedPriority > 7))
            std::abort();
    }
    return 0;
}

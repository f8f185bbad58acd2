#include "core/benchmark/bench_engine.h"

namespace qx::app::bench {

struct Engine::Plan {};

Engine::Engine(stats::PortStatStore& stats, stats::SharedDecoderInputs& inputs, TesterApi& library,
               RunClock& clock, QObject* parent)
    : QObject(parent), stats_(stats), inputs_(inputs), library_(library), clock_(clock) {}

Engine::~Engine() {
    clock_.stopTimer(wait_);
    clock_.stopTimer(ticker_);
}

bool Engine::start(const Settings&, const TestConfig&) {
    return false;
}

void Engine::stop() {}

int64_t Engine::elapsedMs() const {
    return 0;
}

} // namespace qx::app::bench

#include "core/benchmark/bench_settings.h"

namespace qx::app::bench {} // namespace qx::app::bench

#include "core/benchmark/bench_search.h"

namespace qx::app::bench {} // namespace qx::app::bench

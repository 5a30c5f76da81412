// Parsing the command line the installer passes, once per start.
#include "app/PresenterArguments.h"
#include "micro/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

namespace {

void BM_ParseTypicalCommandLine(benchmark::State& state)
{
    // Built before the counter is first read, so the vector's own allocation is not charged to the
    // parse.
    const std::vector<std::string_view> words{
        "/opt/kestrova/libexec/KestrovaUpdatePresenter",
        "--session-dir",
        "/var/tmp/kestrova-update/session-5f2c9e",
        "--app-path",
        "/opt/kestrova/kestrova.app",
        "--source-version",
        "1.2.0",
        "--target-version",
        "1.3.0",
        "--log-path",
        "/var/tmp/kestrova-update/logs",
    };
    const auto allocationsBefore = kestrova::bench::allocationCount();
    for (auto _ : state) {
        // The result lives for one iteration, so destroying it is part of the measured time.
        auto arguments = kestrova::app::PresenterArguments::parse(words);
        benchmark::DoNotOptimize(arguments);
    }
    const auto allocations = static_cast<double>(kestrova::bench::allocationCount() - allocationsBefore);
    // kAvgIterations divides the total by the number of iterations: 500 allocations over 100
    // parses are reported as 5.
    state.counters["allocs_per_parse"] = benchmark::Counter(allocations, benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_ParseTypicalCommandLine);

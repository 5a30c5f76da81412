// One poll tick with none of the other side's files present: what the presenter does four times
// a second for the whole of an ordinary update. Reports the tick's heap allocations and
// file-status calls beside its time; both should stay at the minimum the tick needs.
#include "micro/AllocationCounter.h"
#include "micro/FileStatusCounter.h"
#include "micro/PresenterFixture.h"

#include <benchmark/benchmark.h>

namespace {

using kestrova::bench::allocationCount;
using kestrova::bench::fileStatusCallCount;

void pollTick(benchmark::State& state, kestrova::platform::Seconds elapsed)
{
    kestrova::bench::PresenterFixture fixture(elapsed);
    auto& delegate = *fixture.delegate;
    const auto allocationsBefore = allocationCount();
    const auto statusCallsBefore = fileStatusCallCount();
    for (auto _ : state) {
        delegate.pollSessionState();
        benchmark::ClobberMemory();
    }
    const auto allocations = static_cast<double>(allocationCount() - allocationsBefore);
    const auto statusCalls = static_cast<double>(fileStatusCallCount() - statusCallsBefore);
    state.counters["allocs_per_tick"] = benchmark::Counter(allocations, benchmark::Counter::kAvgIterations);
    state.counters["stat_calls_per_tick"] = benchmark::Counter(statusCalls, benchmark::Counter::kAvgIterations);
    if (fixture.application.isTerminated() || delegate.completed || delegate.failureDisplayed)
        state.SkipWithError("a tick found a session file that should not be there");
}

// Before the first progress text is due: the tick only looks and reads the clock.
void BM_PollTickNoSessionFiles_Early(benchmark::State& state) { pollTick(state, 0.5); }
// From 1.2 s on, every tick sets the installing text again; the label already shows it.
void BM_PollTickNoSessionFiles_Installing(benchmark::State& state) { pollTick(state, 2.0); }

} // namespace

BENCHMARK(BM_PollTickNoSessionFiles_Early);
BENCHMARK(BM_PollTickNoSessionFiles_Installing);

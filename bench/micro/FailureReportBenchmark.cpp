// Reading a failure report: done once, on the tick that first finds it, on the main thread.
#include "micro/AllocationCounter.h"
#include "micro/FileStatusCounter.h"
#include "micro/PresenterFixture.h"
#include "session/FailureMessage.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr std::size_t reportSize = 1024;

// A message that mixes Chinese and ASCII text, sized so that its report is reportSize bytes.
struct Report {
    std::string message;
    std::string bytes;
};

// Repeats whole sentences while they fit and fills the rest with dots, so no multi-byte character
// is cut. In UTF-8 the head takes 13 bytes, the tail 31 and a sentence 51: of the 980 bytes
// between, 19 sentences use 969 and 11 dots complete the 1024.
Report failureReport()
{
    const std::string head = R"({"message": ")";
    const std::string tail = R"(", "code": 28, "stage": "copy"})";
    const std::string sentence = "无法写入磁盘：可用空间不足 (ENOSPC)。";
    std::string message;
    while (head.size() + message.size() + sentence.size() + tail.size() <= reportSize)
        message += sentence;
    message.append(reportSize - head.size() - message.size() - tail.size(), '.');
    return {message, head + message + tail};
}

void BM_ReadFailureMessage1KiB(benchmark::State& state)
{
    kestrova::bench::PresenterFixture fixture(2.0);
    const Report report = failureReport();
    fixture.session.writeFile("install-failed.json", report.bytes);
    const auto& delegate = *fixture.delegate;
    // Checked before the loop: equality with the original text shows that the timed calls take the
    // path of a report read successfully, not that of a fallback.
    if (report.bytes.size() != reportSize || delegate.readFailureMessage() != report.message) {
        state.SkipWithError("the report's message was not read back");
        return;
    }
    // The counters are read only here, after the fixture, the file and the trial read, so none of
    // that set-up enters the averages.
    const auto allocationsBefore = kestrova::bench::allocationCount();
    const auto statusCallsBefore = kestrova::bench::fileStatusCallCount();
    for (auto _ : state) {
        auto message = delegate.readFailureMessage();
        benchmark::DoNotOptimize(message);
    }
    const auto allocations = static_cast<double>(kestrova::bench::allocationCount() - allocationsBefore);
    const auto statusCalls = static_cast<double>(kestrova::bench::fileStatusCallCount() - statusCallsBefore);
    // The throughput is based on the whole report, not on the message alone: 1000 iterations count
    // as 1000 * 1024 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(report.bytes.size()));
    state.counters["allocs_per_read"] = benchmark::Counter(allocations, benchmark::Counter::kAvgIterations);
    state.counters["stat_calls_per_read"] = benchmark::Counter(statusCalls, benchmark::Counter::kAvgIterations);
}

// The message of a report of the largest size read, either text from its first character on, or
// white space with one letter at its very end (the emptiness test must then look at all of it).
std::string largestReport(bool visibleOnlyAtTheEnd)
{
    const std::string head = R"({"message": ")";
    const std::string tail = R"("})";
    // The head and tail take 13 and 2 bytes, so the message gets the maximum less 15. Both
    // branches fill that length exactly, which the caller checks.
    const std::size_t length = kestrova::session::maximumFailureReportSize - head.size() - tail.size();
    std::string message;
    if (visibleOnlyAtTheEnd) {
        message.assign(length - 1, ' ');
        message += 'x';
    } else {
        const std::string sentence = "copy failed: no space left on device (ENOSPC). ";
        while (message.size() + sentence.size() <= length)
            message += sentence;
        message.append(length - message.size(), '.');
    }
    return head + message + tail;
}

void BM_FailureMessageFrom1MiBReport(benchmark::State& state)
{
    const std::string report = largestReport(state.range(0) != 0);
    // A report of another size, or one answered with the fallback text, would time a different
    // path from the one meant here.
    if (report.size() != kestrova::session::maximumFailureReportSize ||
        kestrova::session::failureMessageFromReport(report) == kestrova::session::fallbackFailureMessage) {
        state.SkipWithError("the report's message was not taken");
        return;
    }
    const auto allocationsBefore = kestrova::bench::allocationCount();
    const auto bytesBefore = kestrova::bench::allocatedBytes();
    for (auto _ : state) {
        auto message = kestrova::session::failureMessageFromReport(report);
        benchmark::DoNotOptimize(message);
    }
    const auto allocations = static_cast<double>(kestrova::bench::allocationCount() - allocationsBefore);
    const auto bytes = static_cast<double>(kestrova::bench::allocatedBytes() - bytesBefore);
    state.counters["allocs_per_read"] = benchmark::Counter(allocations, benchmark::Counter::kAvgIterations);
    // Bytes become MiB before the division by iterations: 20971520 bytes over 10 iterations read
    // as 2 MiB each.
    state.counters["MiB_allocated_per_read"] =
        benchmark::Counter(bytes / (1024.0 * 1024.0), benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_ReadFailureMessage1KiB);
// The two arguments reach the function as state.range(0): 0 selects the report full of text, 1 the
// one with white space up to its last letter.
BENCHMARK(BM_FailureMessageFrom1MiBReport)->ArgName("visible_only_at_the_end")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMillisecond);

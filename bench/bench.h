// A benchmark times our code against a floor, the least that the same work could cost, in the same
// run; the ratio carries over to other machines where the times do not.
//
//   SARN_BENCHMARK(untile_rgba8) {
//     return bench::Compare("ns/texel", kTexels, [&] { Decode(); }, [&] { Copy(); });
//   }
//
// A program runs its benchmarks, or the one named: `<program> [--quick] [name]`. Each that fails a
// claim is named and the others still run; the program then exits with 1. With --quick every
// benchmark runs one round, on a smaller workload where it has one, and prints whether its claims
// hold, not its times: that is how the tests run them.
#pragma once

#include <cstdint>
#include <functional>

namespace sarn::bench {

struct Result {
  double ours;
  double floor;
  const char* unit;
};

// Whether the program runs for its claims alone.
bool Quick();

// `full`, or `quick` in a run for the claims alone.
template <typename T>
T Sized(T full, T quick) {
  return Quick() ? quick : full;
}

// The nanoseconds that one call of `work` takes.
double Time(const std::function<void()>& work);

// Calls the two in turn and keeps the least result of each, which other load on the machine can
// only make larger. For work that needs untimed preparation: each returns its own measurement.
Result BestOf(const char* unit, const std::function<double()>& ours,
              const std::function<double()>& floor, int rounds = 30);

// BestOf for two pieces of work that are timed whole; the nanoseconds are divided by `items`.
Result Compare(const char* unit, double items, const std::function<void()>& ours,
               const std::function<void()>& floor, int rounds = 30);

// How often this thread has called operator new.
uint64_t Allocations();

// Ends the benchmark with a failure unless one of its own claims, such as "allocates nothing",
// holds. Only on the benchmark's own thread.
void Require(bool condition, const char* claim);

// Keeps the compiler from removing the work that made the value.
template <typename T>
void Keep(const T& value) {
  asm volatile("" : : "g"(&value) : "memory");
}

bool Register(const char* name, Result (*run)());

}  // namespace sarn::bench

#define SARN_BENCHMARK(name)                                                               \
  static ::sarn::bench::Result Benchmark_##name();                                         \
  static const bool g_benchmark_##name = ::sarn::bench::Register(#name, Benchmark_##name); \
  static ::sarn::bench::Result Benchmark_##name()

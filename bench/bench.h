// A benchmark times our code against a floor, the least that the same work could cost, in the same
// run; the ratio carries over to other machines where the times do not.
//
//   SARN_BENCHMARK(untile_rgba8) {
//     return bench::Compare("ns/texel", kTexels, [&] { Decode(); }, [&] { Copy(); });
//   }
#pragma once

#include <cstdint>
#include <functional>

namespace sarn::bench {

struct Result {
  double ours;
  double floor;
  const char* unit;
};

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

// Ends the run with a failure unless a benchmark's own claim, such as "allocates nothing", holds.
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

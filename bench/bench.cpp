/*
 * Runs the registered benchmarks one after another and prints each one's best time beside that of
 * its floor. Benchmarks register themselves in a shared list, which main walks, filtered by name.
 * A failed Require throws out of the running benchmark; main counts it, goes on, and returns 1 at
 * the end.
 */
#include "bench/bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>
#include <vector>

namespace sarn::bench {
namespace {

struct Benchmark {
  const char* name;
  Result (*run)();
};

// Built on first use, so Register may be called from static initialisers in whatever order they
// run.
std::vector<Benchmark>& Benchmarks() {
  static std::vector<Benchmark> benchmarks;
  return benchmarks;
}

// Per thread, so a benchmark counts just its own thread's allocations, and operator new needs no
// lock or atomic.
thread_local uint64_t t_allocations = 0;
bool g_quick = false;
const char* g_running = "";

// Thrown by Require() to end one benchmark and go on with the next. The failure is printed first,
// in case what the benchmark leaves behind does not survive the unwinding.
struct ClaimFailed {};

}  // namespace

bool Quick() { return g_quick; }

double Time(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

// Alternates the two sides, so that a slow spell of the machine hits both, and keeps each side's
// minimum. The two minimums may come from different rounds. Quick mode overrides the environment
// variable, and a value that is zero or not a number becomes one round.
Result BestOf(const char* unit, const std::function<double()>& ours,
              const std::function<double()>& floor, int rounds) {
  // Counting instructions needs only a few rounds, each many times slower.
  if (const char* forced = std::getenv("SARN_BENCH_ROUNDS"))
    rounds = std::max(std::atoi(forced), 1);
  if (g_quick) rounds = 1;
  // This is the first round, which is why the loop starts at 1; braces guarantee that `ours` runs
  // before `floor`.
  Result best{ours(), floor(), unit};
  for (int round = 1; round < rounds; ++round) {
    best.ours = std::min(best.ours, ours());
    best.floor = std::min(best.floor, floor());
  }
  return best;
}

// Divides each timing by `items`: 8000 ns for 4000 items is 2 per item.
Result Compare(const char* unit, double items, const std::function<void()>& ours,
               const std::function<void()>& floor, int rounds) {
  return BestOf(
      unit, [&] { return Time(ours) / items; }, [&] { return Time(floor) / items; }, rounds);
}

uint64_t Allocations() { return t_allocations; }

void Require(bool condition, const char* claim) {
  if (condition) return;
  std::printf("%s FAILED: it is not true that %s\n", g_running, claim);
  std::fflush(stdout);
  throw ClaimFailed{};
}

// Returns a value so that a call can initialise a variable.
bool Register(const char* name, Result (*run)()) {
  Benchmarks().push_back({name, run});
  return true;
}

}  // namespace sarn::bench

// Not inlined, or GCC takes the pairing with malloc and free for a mismatch.
[[gnu::noinline]] void* operator new(size_t size) {
  ++sarn::bench::t_allocations;
  if (void* block = std::malloc(size)) return block;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, size_t) noexcept { std::free(block); }

int main(int argc, char** argv) {
  std::string_view wanted;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--quick") {
      sarn::bench::g_quick = true;
    } else {
      // The last name given wins.
      wanted = argument;
    }
  }
  int failed = 0;
  for (const auto& [name, run] : sarn::bench::Benchmarks()) {
    if (!wanted.empty() && wanted != name) continue;
    // Set before the run, because Require prints it when a claim fails.
    sarn::bench::g_running = name;
    try {
      const auto [ours, floor, unit] = run();
      if (sarn::bench::g_quick) {
        std::printf("%s holds its claims\n", name);
      } else {
        std::printf("%s %.3f %.3f %s ratio=%.2f\n", name, ours, floor, unit, ours / floor);
      }
    } catch (const sarn::bench::ClaimFailed&) {
      ++failed;
    }
    std::fflush(stdout);
  }
  return failed == 0 ? 0 : 1;
}

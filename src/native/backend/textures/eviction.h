// When the caches of guest data give memory back.
#pragma once

#include <cstdint>

namespace sarn::native {

// Budgets are enforced in frames whose number is a multiple of this.
inline constexpr uint64_t kBudgetInterval = 60;
// Whatever the budget, an entry that was used within so many frames stays.
inline constexpr uint64_t kBudgetIdleFrames = 120;

// A cache over its budget shrinks below it, so that it is not over it again at once.
constexpr uint64_t EvictionTarget(uint64_t budget_bytes) { return budget_bytes * 4 / 5; }

// Of the reports of a budget, counted from 1, the first few and then every hundredth are logged.
constexpr bool IsBudgetReportLogged(uint64_t count) { return count <= 20 || count % 100 == 0; }

}  // namespace sarn::native

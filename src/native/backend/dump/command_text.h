// The lines of a dump's "commands.txt" for everything but draws. Pure functions; every text ends
// with a line break.
#pragma once

#include <cstdint>
#include <string>

#include "native/backend/targets/resolve_plan.h"

namespace sarn::native {

std::string ClearLines(const ClearCommand& clear, xenos_regs::RegisterImage regs);
std::string ResolveLine(const ResolvePlan& plan, uint32_t preview);
std::string SkippedResolveLine(const ResolveCommand& resolve, const ResolvedShape& destination);
std::string QueryLine(const QueryCommand& query);

}  // namespace sarn::native

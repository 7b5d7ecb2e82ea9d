/*
 * Decides from the hashes of a draw's two shaders whether the draw is dropped or gets a diagnostic
 * mode. Both answers come from searching lists for the hash's text; for dropping, the
 * environment's lists and those of the cvars count alike. A forced mode overrides the lists and
 * goes to every draw.
 */
#include "native/backend/dump/draw_filter.h"

#include <fmt/core.h>

#include <string_view>

#include "base/environment.h"
#include "native/backend/frame/cvars.h"

namespace sarn::native {
namespace {

constexpr const char* kDefaultDiagVertexShader = "49CD0CC3ED116BB1";
constexpr std::string_view kEveryShader = "ALL";

// The search is for a substring, so entries may be separated by anything. The hash 0xAB is looked
// for as 00000000000000AB; an entry without the leading zeros does not match.
bool Lists(std::string_view list, uint64_t hash) {
  if (list.empty()) return false;
  char digits[16];
  fmt::format_to(digits, "{:016X}", hash);
  return list.find(std::string_view(digits, sizeof digits)) != std::string_view::npos;
}

DiagMode ForcedMode() {
  const auto mode = static_cast<DiagMode>(SARN_GET(sarn_native_diag_all));
  return mode <= DiagMode::kFlatDepthAlways ? mode : DiagMode::kOff;
}

}  // namespace

// The built-in vertex shader is used only when neither diagnostic list is given. Its initialiser
// reads diag_ps_, so diag_ps_ must stay declared before diag_vs_.
DrawFilter::DrawFilter()
    : skip_ps_(EnvironmentValue("SARN_NATIVE_SKIP_PS").value_or("")),
      skip_vs_(EnvironmentValue("SARN_NATIVE_SKIP_VS").value_or("")),
      diag_ps_(EnvironmentValue("SARN_NATIVE_DIAG_PS").value_or("")),
      diag_vs_(EnvironmentValue("SARN_NATIVE_DIAG_VS")
                   .value_or(diag_ps_.empty() ? kDefaultDiagVertexShader : "")) {}

bool DrawFilter::IsActive() const {
  return !skip_ps_.empty() || !skip_vs_.empty() || !SARN_GET(sarn_native_skip_ps).empty() ||
         !SARN_GET(sarn_native_skip_vs).empty() || ForcedMode() != DiagMode::kOff ||
         CurrentDiagMode() != DiagMode::kOff;
}

bool DrawFilter::Drops(uint64_t vs_hash, uint64_t ps_hash) const {
  return Lists(skip_ps_, ps_hash) || Lists(SARN_GET(sarn_native_skip_ps), ps_hash) ||
         Lists(skip_vs_, vs_hash) || Lists(SARN_GET(sarn_native_skip_vs), vs_hash);
}

DiagMode DrawFilter::DiagFor(uint64_t vs_hash, uint64_t ps_hash) const {
  if (const DiagMode forced = ForcedMode(); forced != DiagMode::kOff) return forced;
  const DiagMode mode = CurrentDiagMode();
  if (mode == DiagMode::kOff) return mode;
  // "ALL" counts only as the whole text of the vertex shader list, not as an entry among others.
  const bool chosen =
      diag_vs_ == kEveryShader || Lists(diag_ps_, ps_hash) || Lists(diag_vs_, vs_hash);
  return chosen ? mode : DiagMode::kOff;
}

}  // namespace sarn::native

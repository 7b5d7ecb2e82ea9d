#pragma once

#include <cstdint>
#include <string>

#include "native/backend/frame/diag_mode.h"

namespace sarn::native {

// Singles out draws by their shaders, to leave them out or to give them the diagnostic mode. A list
// is any text; it names the shaders whose hashes it holds as 16 upper-case hexadecimal digits.
// Render thread only.
class DrawFilter {
 public:
  // Reads the environment's lists. Those of the cvars, and the mode, are read at every call.
  DrawFilter();

  // False while no draw would be dropped or get a mode.
  bool IsActive() const;

  bool Drops(uint64_t vs_hash, uint64_t ps_hash) const;
  DiagMode DiagFor(uint64_t vs_hash, uint64_t ps_hash) const;

 private:
  const std::string skip_ps_;
  const std::string skip_vs_;
  const std::string diag_ps_;
  const std::string diag_vs_;
};

}  // namespace sarn::native

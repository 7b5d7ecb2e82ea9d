// The registrar of the run time's cvar registry is the host's to define; the registry supplies
// RegisterFlag, UnregisterFlag and FlagRegistrar::apply_.
#include <quor/cvar.h>

namespace quor::cvar {

FlagRegistrar::FlagRegistrar(FlagEntry entry) : name_(entry.name) {
  if (!RegisterFlag(std::move(entry))) name_.clear();
}

FlagRegistrar::FlagRegistrar(FlagRegistrar&& other) noexcept
    : name_(std::exchange(other.name_, {})) {}

FlagRegistrar::~FlagRegistrar() {
  if (!name_.empty()) UnregisterFlag(name_);
}

FlagRegistrar&& FlagRegistrar::lifecycle(Lifecycle value) && {
  apply_([value](FlagEntry& entry) { entry.lifecycle = value; });
  return std::move(*this);
}

}  // namespace quor::cvar

#pragma once

#include <algorithm>
#include <string>

namespace loader {

// All that a long job knows of the user. Texts are UTF-8.
class InstallUi {
 public:
  virtual ~InstallUi() = default;

  // One short line saying what is going on.
  virtual void Stage(const std::string& text) = 0;
  virtual void Log(const std::string& text) = 0;
  // The whole job's progress from 0 to 1. Cheap when it has hardly changed.
  virtual void Progress(double fraction) = 0;
  virtual bool Cancelled() = 0;
  // Blocks until the user has answered; true means yes.
  virtual bool Ask(const std::string& question) = 0;
};

// One phase's share of the progress bar.
struct ProgressRange {
  double begin;
  double end;

  double At(double done, double total) const {
    return total > 0 ? begin + (end - begin) * std::min(1.0, done / total) : begin;
  }
};

inline constexpr ProgressRange kCopyProgress = {0.0, 0.55};
inline constexpr ProgressRange kCodegenProgress = {0.55, 0.70};
inline constexpr ProgressRange kCheckProgress = {0.70, 0.72};
inline constexpr ProgressRange kCompileProgress = {0.72, 0.97};
inline constexpr ProgressRange kShaderProgress = {0.97, 1.0};

}  // namespace loader

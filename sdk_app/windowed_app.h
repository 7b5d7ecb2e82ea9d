#pragma once

#include <quor/ui/windowed_app_context.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quor::ui {

// An application as the entry point knows it. UI thread only.
class WindowedApp {
 public:
  using Options = std::map<std::string, std::string>;

  virtual ~WindowedApp() = default;

  // False when start-up failed; the message loop then does not run.
  virtual bool OnInitialize() = 0;
  // Called once, also after a failed OnInitialize.
  virtual void OnDestroy() {}

  WindowedAppContext& app_context() const { return context_; }
  const std::string& name() const { return name_; }
  const std::vector<std::string>& positional_option_names() const { return positional_names_; }
  const Options& options() const { return options_; }
  void set_options(Options options) { options_ = std::move(options); }
  // True after QuitWithFailure.
  bool failed() const { return failed_; }

 protected:
  WindowedApp(WindowedAppContext& context, std::string name,
              std::vector<std::string> positional_option_names = {})
      : context_(context),
        name_(std::move(name)),
        positional_names_(std::move(positional_option_names)) {}

  // For a step of start-up that fails while the message loop is already running.
  void QuitWithFailure() {
    failed_ = true;
    context_.QuitFromUIThread();
  }

 private:
  WindowedAppContext& context_;
  std::string name_;
  std::vector<std::string> positional_names_;
  Options options_;
  bool failed_ = false;
};

using WindowedAppCreator = std::unique_ptr<WindowedApp> (*)(WindowedAppContext& context);

// Defined by the host.
WindowedAppCreator GetWindowedAppCreator();

}  // namespace quor::ui

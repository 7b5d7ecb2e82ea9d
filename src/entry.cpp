/*
 * Runs the host from command line to exit code on the calling thread: settings, logging, UI
 * context, then the app and its message loop.
 */
#include "entry.h"

#include <quor/cvar.h>
#include <quor/logging.h>

#include <algorithm>
#include <cstdlib>

namespace sarn {
namespace {

quor::ui::WindowedApp::Options PairUp(const std::vector<std::string>& names,
                                      const std::vector<std::string>& values) {
  quor::ui::WindowedApp::Options options;
  // Stops at the shorter list: surplus values are dropped, and a name without a value gets no
  // entry.
  for (size_t i = 0; i < std::min(names.size(), values.size()); ++i) options[names[i]] = values[i];
  return options;
}

}  // namespace

int RunHost(int argc, char** argv, quor::ui::WindowedAppCreator create_app,
            const std::function<bool()>& prepare_ui_thread) {
  const std::vector<std::string> positional = quor::cvar::Init(argc, argv);
  quor::cvar::ApplyEnvironment();
  quor::InitLoggingEarly();

  quor::ui::SDLWindowedAppContext context;
  if (!context.Initialize() || (prepare_ui_thread && !prepare_ui_thread())) return EXIT_FAILURE;

  // Declared after the context, so it is destroyed first; the app keeps a reference to the
  // context.
  const std::unique_ptr<quor::ui::WindowedApp> app = create_app(context);
  // Must precede OnInitialize, which may read the options.
  app->set_options(PairUp(app->positional_option_names(), positional));
  const int exit_code = app->OnInitialize() ? context.RunMainMessageLoop() : EXIT_FAILURE;
  context.ExecutePendingFunctionsFromUIThread(false);
  app->OnDestroy();
  // A failure flagged while the loop was running overrides the loop's own exit code.
  return app->failed() ? EXIT_FAILURE : exit_code;
}

}  // namespace sarn

#pragma once

#include <functional>

#include "sdk_app/windowed_app.h"

namespace sarn {

// The whole life of the host, on the thread that becomes its UI thread. The arguments are UTF-8.
// `prepare_ui_thread` runs once the UI context is up; false ends the run. Returns the exit code.
int RunHost(int argc, char** argv, quor::ui::WindowedAppCreator create_app,
            const std::function<bool()>& prepare_ui_thread = {});

}  // namespace sarn

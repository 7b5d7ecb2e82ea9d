#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/worker.h"
#include "native/renderer/requests.h"

namespace sarn::native {

// Lets a script drive a running host through small files in the logs folder: "dump_request",
// "menu_toggle", "menu_set" and "diag_mode". A thread watches for them, so that the render thread
// touches the file system only when there is one.
class CommandFiles {
 public:
  struct Actions {
    std::function<void()> request_dump;
    std::function<void()> toggle_menu;
    std::function<void(const std::string& name, const std::string& value)> set_in_menu;
    std::function<void(uint32_t mode)> set_diag_mode;
  };

  explicit CommandFiles(Actions actions);

  // On every 64th frame, deletes the files that were seen and acts on them.
  void Process(uint64_t guest_frame);

 private:
  void Watch(std::stop_token stop);

  Actions actions_;
  Request seen_;
  Worker watcher_;
};

}  // namespace sarn::native

#pragma once

#include <atomic>
#include <deque>
#include <list>
#include <string>

#include "base/worker.h"
#include "native/renderer/picture.h"

namespace sarn::native {

// The last presented frames, kept so that they can be looked at after something went wrong. Render
// thread only. Its destruction cuts short a replay that is still being written.
class ReplayBuffer {
 public:
  static constexpr size_t kMaxFrames = 90;

  void Add(Picture picture, std::string statistics);
  // Empties the buffer into logs/replay/<guest frame>, in the background. What cannot be written
  // leaves no part of a file behind, and a warning that says why.
  void Write(uint64_t guest_frame);

 private:
  struct ReplayFrame {
    Picture picture;
    std::string statistics;
  };
  using Frames = std::deque<ReplayFrame>;

  struct Writer {
    Frames frames;
    std::atomic<bool> done = false;
    Worker worker;

    void Run(const std::filesystem::path& folder, const std::stop_token& stop);
  };

  Frames frames_;
  std::list<Writer> writers_;
};

}  // namespace sarn::native

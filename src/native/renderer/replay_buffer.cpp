/*
 * Collects pictures in a queue and, on request, hands the whole queue to a writer with its own
 * thread. Writers live in a list because a thread keeps a reference to its writer, and list nodes
 * stay put while others come and go. Finished writers are cleared away by the next Write().
 */
#include "native/renderer/replay_buffer.h"

#include <utility>

#include "base/log.h"
#include "base/paths.h"
#include "native/backend/dump/dump_file.h"
#include "support/files.h"
#include "support/text.h"

namespace sarn::native {

// Once full, each new frame pushes out the oldest: after frames 1 to 91 the buffer holds 2 to 91.
void ReplayBuffer::Add(Picture picture, std::string statistics) {
  if (frames_.size() == kMaxFrames) frames_.pop_front();
  frames_.push_back({std::move(picture), std::move(statistics)});
}

void ReplayBuffer::Write(uint64_t guest_frame) {
  const std::filesystem::path folder = LogPath("replay") / fmt::format("{:06}", guest_frame);
  SARN_LOG_INFO("[native] F8: writing the last {} frames to {}", frames_.size(),
                PathToUtf8(folder));
  // Run() sets `done` last, so no writer is removed with files still to write.
  writers_.remove_if([](const Writer& writer) { return writer.done.load(); });
  Writer& writer = writers_.emplace_back();
  // Handed over before the thread starts, so the frames are never shared between threads.
  writer.frames = std::exchange(frames_, {});
  try {
    writer.worker = Worker("sarn replay",
                           [&writer, folder](std::stop_token stop) { writer.Run(folder, stop); });
  } catch (const std::system_error&) {
    writers_.pop_back();
  }
}

// The index comes first, so that a process that is killed meanwhile leaves it whole.
void ReplayBuffer::Writer::Run(const std::filesystem::path& folder, const std::stop_token& stop) {
  FileBatch files(folder);
  std::string index;
  for (const auto& [picture, statistics] : frames) {
    index += fmt::format("frame_{:06}.ppm: {}\n", picture.frame, statistics);
  }
  files.Text("frames.txt", index);
  // Each picture is freed once it has been dealt with. A stop takes effect between pictures, not
  // within one.
  for (; !frames.empty() && !stop.stop_requested(); frames.pop_front()) {
    const Picture& picture = frames.front().picture;
    files.Picture(fmt::format("frame_{:06}.ppm", picture.frame), kPictureWidth, kPictureHeight,
                  kPictureRowBytes, *picture.rgba);
  }
  if (files.missed() != 0) {
    SARN_LOG_WARN("[native] F8: {} of {} files not written to {}: {}", files.missed(),
                  files.missed() + files.written(), PrintablePath(folder),
                  Printable(files.reason().message()));
    std::error_code ignored;
    std::filesystem::remove(folder, ignored);  // Only when nothing is in it.
  }
  done = true;
}

}  // namespace sarn::native

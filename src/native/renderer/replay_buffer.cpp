#include "native/renderer/replay_buffer.h"

#include <utility>

#include "base/log.h"
#include "base/paths.h"
#include "support/files.h"
#include "support/text.h"

namespace sarn::native {

void ReplayBuffer::Add(Picture picture, std::string statistics) {
  if (frames_.size() == kMaxFrames) frames_.pop_front();
  frames_.push_back({std::move(picture), std::move(statistics)});
}

void ReplayBuffer::Write(uint64_t guest_frame) {
  const std::filesystem::path folder = LogPath("replay") / fmt::format("{:06}", guest_frame);
  SARN_LOG_INFO("[native] F8: writing the last {} frames to {}", frames_.size(),
                PathToUtf8(folder));
  writers_.remove_if([](const Writer& writer) { return writer.done.load(); });
  Writer& writer = writers_.emplace_back();
  writer.frames = std::exchange(frames_, {});
  try {
    writer.worker = Worker("sarn replay",
                           [&writer, folder](std::stop_token stop) { writer.Run(folder, stop); });
  } catch (const std::system_error&) {
    writers_.pop_back();
  }
}

void ReplayBuffer::Writer::Run(const std::filesystem::path& folder, const std::stop_token& stop) {
  CreateFolders(folder);
  const File index = OpenFile(folder / "frames.txt", "w");
  for (; !frames.empty() && !stop.stop_requested(); frames.pop_front()) {
    const auto& [picture, statistics] = frames.front();
    const std::string name = fmt::format("frame_{:06}.ppm", picture.frame);
    if (index) std::fprintf(index.get(), "%s: %s\n", name.c_str(), statistics.c_str());
    picture.Save(folder / name);
  }
  done = true;
}

}  // namespace sarn::native

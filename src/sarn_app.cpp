/*
 * Joins the host's parts to the SDK application through its hooks: a touch driver before setup,
 * the input gate and the optional screenshots after it, and the renderer's stop at shutdown. With
 * SARN_DUMP_IMAGE set, the run ends once the image is loaded: the image is written to that path
 * and the exit code tells whether that worked.
 */
#include "sarn_app.h"

#include <quor/input/input.h>

#include <cstdlib>

#include "base/environment.h"
#include "base/log.h"
#include "native/menu/menu.h"
#include "native/menu/touch_controls.h"
#include "native/process_renderer.h"
#include "platform/defaults.h"
#include "platform/system.h"
#include "support/files.h"
#include "support/text.h"

extern "C" const quor::PPCImageInfo* sarn_game_image_config();

namespace {

constexpr uint32_t kImageAddress = 0x82000000;
constexpr size_t kImageBytes = 0x1DC0000;

// True only when every byte was written. fclose is checked too, since buffered bytes may fail to
// be written there; release() gives up ownership so that the file is not closed twice.
bool DumpImage(const quor::memory::Memory& memory, const std::filesystem::path& path) {
  const quor::memory::Heap* heap = memory.LookupHeap(kImageAddress);
  const uint8_t* image =
      memory.virtual_membase() + kImageAddress + (heap ? heap->host_address_offset() : 0);
  sarn::File file = sarn::OpenFile(path, "wb");
  return file && std::fwrite(image, 1, kImageBytes, file.get()) == kImageBytes &&
         std::fclose(file.release()) == 0;
}

}  // namespace

quor::ui::WindowedAppCreator quor::ui::GetWindowedAppCreator() { return SarnApp::Create; }

std::unique_ptr<quor::ui::WindowedApp> SarnApp::Create(quor::ui::WindowedAppContext& context) {
  // The constructor is private, which rules out std::make_unique.
  return std::unique_ptr<SarnApp>(new SarnApp(context));
}

SarnApp::SarnApp(quor::ui::WindowedAppContext& context)
    : QuorApp(context, "sarn", *sarn_game_image_config()) {}

void SarnApp::OnPreSetup(quor::RuntimeConfig& config) {
  config.input_factory = [](bool tool_mode) {
    auto input = quor::input::CreateDefaultInputSystem(tool_mode);
    if (!tool_mode) input->AddDriver(sarn::native::touch::CreateDriver());
    return input;
  };
}

void SarnApp::OnPostLoadXexImage() {
  const std::optional<std::string> path = sarn::EnvironmentValue("SARN_DUMP_IMAGE");
  if (!path) return;
  const bool written = DumpImage(*runtime()->memory(), sarn::PathFromUtf8(*path));
  if (!written) SARN_LOG_ERROR("Failed to write the image dump: {}", *path);
  quor::FlushLogging();
  sarn::platform::ExitAtOnce(written ? EXIT_SUCCESS : EXIT_FAILURE);
}

void SarnApp::OnPostSetup() {
  if (sarn::platform::kDefaults.menu_blocks_game_input && runtime()->input_system()) {
    runtime()->input_system()->SetActiveCallback([] { return !sarn::native::menu::IsOpen(); });
  }
  if (const std::optional<std::string> folder = sarn::EnvironmentValue("SARN_SHOT_DIR")) {
    screenshots_.emplace(app_context(), *runtime(), *folder,
                         sarn::ShotInterval(sarn::EnvironmentValue("SARN_SHOT_SECS")));
  }
}

void SarnApp::OnShutdown() {
  sarn::native::StopRenderer();
  // The series holds a reference to the runtime and its timer thread posts to the UI context, so
  // it ends here and not with the members.
  screenshots_.reset();
}

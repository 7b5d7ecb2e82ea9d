/*
 * Assembles the run time, loads the guest's image and takes everything down again. Setup makes the
 * memory, the function table and the kernel state, then starts input and graphics. LoadXexImage
 * needs that memory and kernel state, and PrepareModuleLaunch needs the entry point it reads, so
 * the three are called in this order. The kernel state is also published through a global, from
 * which the kernel's services fetch it.
 */
#include <quor/filesystem.h>
#include <quor/runtime.h>
#include <quor/runtime/services.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>

#include "standin/sdk/src/core/log.h"
#include "standin/sdk/src/kernel/scheduler.h"
#include "standin/sdk/src/os/os.h"
#include "support/bytes.h"
#include "support/text.h"

namespace quor {
namespace {

// Doesn't own: the Runtime holds the object and resets this to null before destroying it.
std::atomic<system::KernelState*> g_kernel_state;

// Drops everything through the first ":\" and turns the slashes: "d:\data\a.bin" becomes
// "data/a.bin". A path without a drive is kept whole.
std::filesystem::path BelowDrive(std::string_view guest_path) {
  const size_t drive_end = guest_path.find(":\\");
  std::string path(drive_end == guest_path.npos ? guest_path : guest_path.substr(drive_end + 2));
  std::ranges::replace(path, '\\', '/');
  return sarn::PathFromUtf8(path);
}

}  // namespace

system::KernelState* system::kernel_state() { return g_kernel_state; }

std::unique_ptr<system::IGraphicsSystem> system::LoadGpuPlugin(std::string_view name,
                                                               std::string_view backend) {
  // Takes an unsigned char because std::isalnum is undefined for negative values. Separators and
  // dots don't pass, so the name can't lead out of the program's folder.
  const auto is_plain = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
  std::string error = "not a plain name";
  void* factory = nullptr;
  if (std::ranges::all_of(name, is_plain)) {
    factory = os::LoadLibrarySymbol(filesystem::GetExecutableFolder(),
                                    "quorgpu-" + std::string(name), kGpuPluginFactoryName, error);
  }
  if (!factory) {
    log::Error(fmt::format("GPU plug-in '{}': {}", name, error));
    return nullptr;
  }
  // The copy supplies the terminating zero that a string_view may lack. It is gone after this
  // statement, so a plug-in must not keep the pointer.
  return std::unique_ptr<IGraphicsSystem>(
      reinterpret_cast<GpuPluginFactory*>(factory)(std::string(backend).c_str()));
}

Runtime::Runtime(std::filesystem::path game_data_root, std::filesystem::path user_data_root,
                 std::filesystem::path update_data_root, std::filesystem::path cache_root,
                 std::filesystem::path metadata_root)
    : game_data_root_(std::move(game_data_root)),
      user_data_root_(std::move(user_data_root)),
      update_data_root_(std::move(update_data_root)),
      cache_root_(std::move(cache_root)),
      metadata_root_(std::move(metadata_root)) {}

Runtime::~Runtime() {
  // Setup didn't get as far as the kernel state, so there are no guest threads to stop and the
  // global isn't this object's.
  if (!kernel_state_) return;
  // Guest threads may wait for the GPU, and both use the kernel state.
  kernel_state_->scheduler().TerminateAndJoin();
  graphics_.reset();
  g_kernel_state = nullptr;
}

Status Runtime::Setup(const PPCImageInfo& image, RuntimeConfig config) {
  // Taken first: the application still points at its presenter when set-up fails.
  graphics_ = std::move(config.graphics);
  std::error_code error;
  if (!user_data_root_.empty()) std::filesystem::create_directories(user_data_root_, error);
  if (error) return kStatusAccessDenied;
  memory_ = memory::Memory::Create();
  if (!memory_) return kStatusNoMemory;

  dispatcher_ = std::make_unique<runtime::FunctionDispatcher>();
  // The table ends at the first entry without a host function; a null table counts as empty.
  for (const PPCFuncMapping* entry = image.func_mappings; entry && entry->host; ++entry) {
    dispatcher_->Register(entry->guest, entry->host);
  }
  // The memory must exist by now, because KernelState's constructor dereferences it. The
  // dispatcher must too, because kernel_init may register services in it, as InitializeKernel
  // does.
  kernel_state_ = std::make_unique<system::KernelState>(*this);
  g_kernel_state = kernel_state_.get();
  if (config.kernel_init) config.kernel_init(this, kernel_state_.get());

  if (config.audio_factory) audio_ = config.audio_factory(dispatcher_.get());
  if (config.input_factory) input_ = config.input_factory(config.tool_mode);
  // Having no input system counts as success, as does having no graphics below.
  if (const Status status = input_ ? input_->Setup() : kStatusSuccess; status != kStatusSuccess) {
    return status;
  }
  return graphics_ ? graphics_->SetupGuestGpu(memory_.get()) : kStatusSuccess;
}

Status Runtime::LoadXexImage(std::string_view guest_path) {
  std::ifstream file(game_data_root_ / BelowDrive(guest_path), std::ios::binary);
  if (!file) return kStatusNoSuchFile;
  uint8_t* image = memory_->TranslateVirtual(guest::kImageBase);
  file.read(reinterpret_cast<char*>(image), guest::kImageSize);
  const auto word = [image](uint32_t offset) { return sarn::LoadBig<uint32_t>(image + offset); };
  // Any file up to kImageSize is read to its end, so peek gives EOF; a longer one still has a byte
  // left and is refused. Words are big-endian.
  if (file.gcount() < guest::kXexHeaderSize || file.peek() != EOF ||
      word(guest::kXexMagicOffset) != guest::kXexMagic) {
    return kStatusInvalidImageFormat;
  }
  kernel_state_->set_title_id(word(guest::kXexTitleIdOffset));
  entry_point_ = word(guest::kXexEntryPointOffset);
  return kStatusSuccess;
}

// The thread isn't resumed here, unlike in StartThread; that is left to the caller. Null means
// that no function is registered at the entry point.
system::object_ref<system::XThread> Runtime::PrepareModuleLaunch() {
  PPCFunc* entry = dispatcher_->Find(entry_point_);
  if (entry) return kernel_state_->scheduler().NewThread(entry, 0).object;
  log::Error(fmt::format("The entry point {:08X} is no function of the image", entry_point_));
  return nullptr;
}

}  // namespace quor

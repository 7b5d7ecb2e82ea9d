// The run time's cvars. Whoever needs one reads it by name.
#include <quor/cvar.h>

namespace quor::cvar {
namespace {

using enum FlagType;

// Constructing this array registers each row as a cvar, and destroying it at exit unregisters
// them; nothing refers to g_flags itself. The third column is the default as text, which OwnFlag
// parses like any later value, so it must suit the type beside it: a kUint32 row needs plain
// digits. BuildLogConfig reads log_max_file_size_mb and log_max_files by these exact names and
// converts their texts to numbers, so renaming either row here means changing it there too.
OwnFlag g_flags[] = {
    {"game_data_root", kString, "", "Runtime", "Folder of the game's files"},
    {"user_data_root", kString, "", "Runtime", "Folder of saved games and profiles"},
    {"update_data_root", kString, "", "Runtime", "Folder of the title update's files"},
    {"cache_root", kString, "", "Runtime", "Folder of caches"},
    {"metadata_root", kString, "", "Runtime", "Folder of the title's metadata"},
    {"quorcrt_heap_size_mb", kUint32, "64", "Runtime", "Size of the guest C run time's heap"},
    {"log_file", kString, "", "Log", "Log file; empty for one in the logs folder"},
    {"log_level", kString, "info", "Log", "trace, debug, info, warn, error, critical or off"},
    {"log_verbose", kBool, "false", "Log", "Log everything"},
    {"log_max_file_size_mb", kUint32, "5", "Log", "Size at which the log file is rotated"},
    {"log_max_files", kUint32, "3", "Log", "Rotated log files to keep"},
    {"fullscreen", kBool, "false", "UI", "Fill the screen"},
    {"monitor", kUint32, "0", "UI", "Display to open the window on, counted from 0"},
    {"display_scale_percent", kUint32, "0", "UI",
     "Scale of the window's display in percent; 0 for what the system reports"},
    {"headless", kBool, "false", "UI", "Never wait for the user in a message box"},
    {"input_backend", kString, "sdl", "Input", "Accepted; gamepads always come from SDL"},
    {"audio_device_frames", kUint32, "0", "Audio", "Accepted; there is no sound"},
};

}  // namespace
}  // namespace quor::cvar

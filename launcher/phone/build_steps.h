// The steps that the Android and the iPhone build have in common. `phone` is "Android" or "iPhone".
#pragma once

#include <span>
#include <string_view>

#include "launcher/phone/made_files.h"
#include "launcher/shaders/shader_translator.h"
#include "launcher/toolchain/compile.h"

namespace loader {

// Checks that the game is installed and that the release has these files.
bool BeginPhoneBuild(Run& run, std::string_view phone, std::span<const char* const> release_files);

// Generates, checks and compiles the game's code.
std::optional<ObjectFiles> CompileForPhone(Run& run, const ExpectedTables& expected,
                                           const Target& target);

// Links the game library into the folder that is packed.
bool LinkPhoneLibrary(Run& run, MadeFiles& made, const Target& target, const ObjectFiles& objects,
                      const std::filesystem::path& library);

// Translates the shaders that have no module in `folder` yet. A shader of which a file there no
// longer holds what a build made is translated again.
bool TranslateNewShaders(Run& run, MadeFiles& made, const std::filesystem::path& folder,
                         Phone phone);

// `package` names the folder for the user, as in "the Android pack".
bool AddReleaseList(Run& run, const std::filesystem::path& folder, std::string_view package);
bool AddTextFile(Run& run, const std::filesystem::path& file, std::span<const std::string> lines);

// See ZipFolder.
bool Pack(Run& run, const std::filesystem::path& folder, const std::string& name_prefix,
          const std::filesystem::path& archive, bool mark_executables);

// Clears the work folder away and tells the user what to do next.
void FinishPhoneBuild(Run& run, std::string_view phone, const std::filesystem::path& archive,
                      const std::string& advice);

}  // namespace loader

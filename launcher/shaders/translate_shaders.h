#pragma once

#include "launcher/run/run.h"
#include "launcher/shaders/shader_translator.h"

namespace loader {

// Translates every shader that the game has saved and that `output` still lacks, JobCount() at a
// time. One failure in fifty shaders is tolerated. A cancel ends the tools of those under way.
bool TranslateShaders(Run& run, const std::filesystem::path& output, Phone phone);

}  // namespace loader

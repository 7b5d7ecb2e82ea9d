/*
 * Answers from a table for each stage, and asks the sources only about hashes it has no entry for.
 */
#include "native/renderer/shader_presence.h"

#include <utility>

namespace sarn::native {

bool ShaderPresence::HaveShader(ShaderStage stage, uint64_t hash) {
  // Read before asking, so a shader delivered during the question still changes the number seen
  // next time.
  const uint64_t generation = sources_.compile_generation();
  if (std::exchange(generation_, generation) != generation) {
    for (auto& answers : answers_) {
      std::erase_if(answers, [](const auto& it) { return !it.second; });
    }
  }
  const auto [answer, is_new] = answers_[static_cast<size_t>(stage)].try_emplace(hash);
  // Hash 0 counts as no shader, without asking.
  if (is_new) answer->second = hash != 0 && sources_.has_spirv(ShaderName(stage, hash));
  return answer->second;
}

}  // namespace sarn::native

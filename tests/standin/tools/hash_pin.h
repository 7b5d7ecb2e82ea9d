#pragma once

#include <cstdint>

#include "standin/tools/shader_container.h"

namespace guest_shader {

// The pin with which the container of `source` has the XXH3-64 hash `hash`.
HashPin FindHashPin(Stage stage, const char* source, uint64_t hash);

}  // namespace guest_shader

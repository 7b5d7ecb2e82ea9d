// Android's GPUs lack 64-bit integers, which translated shaders use for buffer addresses. The
// lowering holds each in a vector of two words, and rewrites addition, subtraction, multiplication,
// selection, equality, conversions and loads to match. Any thread; `error` may be null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sarn::adreno {

// True when `words` now hold a valid module without 64-bit integers; one that had none is not
// touched. Otherwise the words stay, and `error` names the cause, such as an operation not listed
// above, or what SPIRV-Tools' validator found wrong with the lowered module.
bool LowerInt64(std::vector<uint32_t>& words, std::string* error);

// The same on assembly text with numeric ids. False without an error when there is nothing to
// lower.
bool LowerInt64Text(std::string_view text, std::string& lowered, std::string* error);

}  // namespace sarn::adreno

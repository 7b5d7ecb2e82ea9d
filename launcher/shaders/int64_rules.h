#pragma once

#include <fmt/core.h>

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "launcher/shaders/spirv_module.h"

namespace sarn::adreno {

// Thrown for what the lowering cannot do; it never leaves LowerInt64Text.
struct Unhandled {
  static Unhandled Operation(const Instruction& instruction) {
    return {"unhandled 64-bit op: " + instruction.Definition()};
  }

  std::string message;
};

// Rewrites instructions on 64-bit integers into instructions on pairs of words, the low one first.
class Int64Rules {
 public:
  Int64Rules(SpirvModule& module, Id pair_type);

  // Takes every instruction, in order, its types already renamed to the pair type.
  // True when it has written a replacement, false when the instruction is to stay.
  bool LowerInstruction(const Instruction& instruction, bool result_is_int64);

 private:
  struct Words {
    Id low;
    Id high;
  };

  void Remember(const Instruction& instruction, bool result_is_int64);
  bool IsInt64(const Id& value) const { return int64_values_.contains(value); }
  bool IsUint(const Id& value) const;

  // Each returns the instruction that yields the result, or nothing when the original stays.
  std::string Replacement(const Instruction& instruction, bool result_is_int64);
  std::string Int64Replacement(const Instruction& instruction);
  std::string Constant(const std::string& literal);
  std::string Subtract(const Id& a, const Id& b);
  std::string Multiply(const Id& a, const Id& b);
  std::string SignExtend(const Id& value);
  std::string Narrow(const Id& type, const Id& value);
  std::string Select(const Id& condition, const Id& a, const Id& b);
  std::string Compare(const Instruction& instruction);
  std::string LoadThrough(const Id& address);

  Words EmitAdd64(const Id& a, const Id& b);
  std::string Construct(const Words& words) const;
  Id EmitPair(const Words& words) { return module_.Emit(Construct(words)); }
  Id EmitSmall(uint32_t value) {
    return EmitPair({module_.UintConstant(value), module_.UintConstant(0)});
  }
  Id Low(const Id& pair) { return Emit("OpCompositeExtract {} {} 0", uint_type_, pair); }
  Id High(const Id& pair) { return Emit("OpCompositeExtract {} {} 1", uint_type_, pair); }
  Id AsUint(const Id& value);

  template <typename... Arguments>
  Id Emit(fmt::format_string<Arguments...> format, Arguments&&... arguments) {
    return module_.Emit(fmt::format(format, std::forward<Arguments>(arguments)...));
  }

  SpirvModule& module_;
  const Id pair_type_;
  const Id uint_type_;
  std::unordered_map<Id, Id> value_types_;
  std::unordered_set<Id> int64_values_;
  std::unordered_set<Id> buffer_pointer_types_;  // Those into PhysicalStorageBuffer.
  std::unordered_map<Id, Id> psb_sources_;       // Such a pointer to the address it was cast from.
};

}  // namespace sarn::adreno

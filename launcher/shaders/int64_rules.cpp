/*
 * Replaces instructions on 64-bit integers with 32-bit ones on pairs of words, taking the module's
 * instructions in order. LowerInstruction notes what each result is, asks Replacement for new text
 * and writes it under the old result id, so later uses need no change. Helper instructions go out
 * through Emit while that text is built, ahead of the line that uses them. The rules look up facts
 * noted from earlier instructions, so none may be skipped. An operation without a rule throws,
 * which abandons the whole module.
 */
#include "launcher/shaders/int64_rules.h"

#include <algorithm>
#include <cstdlib>

namespace sarn::adreno {
namespace {

// These mean the same for a pair as for a 64-bit integer.
bool PassesThrough(std::string_view opcode) {
  constexpr std::string_view kOpcodes[] = {"OpBitwiseAnd",
                                           "OpBitwiseOr",
                                           "OpBitwiseXor",
                                           "OpNot",
                                           "OpPhi",
                                           "OpCopyObject",
                                           "OpStore",
                                           "OpCompositeConstruct",
                                           "OpCompositeExtract",
                                           "OpCompositeInsert",
                                           "OpVariable",
                                           "OpFunctionParameter",
                                           "OpFunctionCall",
                                           "OpUndef",
                                           "OpConstantComposite",
                                           "OpConstantNull",
                                           "OpBitcast",
                                           "OpLoad"};
  return std::ranges::count(kOpcodes, opcode) != 0;
}

// These take integers as indices, lengths or selectors, for which a pair will not do: refused,
// since passing them through would write a module that no driver accepts.
bool NeedsScalars(std::string_view opcode) {
  return opcode == "OpAccessChain" || opcode == "OpTypeArray" || opcode == "OpSwitch";
}

}  // namespace

// PairType must be built first: it registers a word type in a module that has none, and that
// type's id is read here.
Int64Rules::Int64Rules(SpirvModule& module, Id pair_type)
    : module_(module), pair_type_(std::move(pair_type)), uint_type_(module.UintType()) {}

// The caller works out `result_is_int64` before renaming types, because afterwards a 64-bit
// integer and the module's own vector of two words share one type id.
bool Int64Rules::LowerInstruction(const Instruction& instruction, bool result_is_int64) {
  const auto is_int64 = [this](const Id& operand) { return IsInt64(operand); };
  const bool takes_int64 = std::ranges::any_of(instruction.operands, is_int64);
  // This comes before the return for instructions without a result, since OpSwitch has none and
  // would keep a pair as its selector.
  if (takes_int64 && NeedsScalars(instruction.opcode)) throw Unhandled::Operation(instruction);
  if (instruction.result.empty()) return false;
  Remember(instruction, result_is_int64);
  if (instruction.IsType() || !(result_is_int64 || takes_int64)) return false;

  const std::string replacement = Replacement(instruction, result_is_int64);
  if (!replacement.empty()) {
    module_.Write(fmt::format("{} = {}", instruction.result, replacement));
    return true;
  }
  if (!PassesThrough(instruction.opcode)) throw Unhandled::Operation(instruction);
  return false;
}

void Int64Rules::Remember(const Instruction& instruction, bool result_is_int64) {
  const std::string& first = instruction.Operand(0);
  if (instruction.opcode == "OpTypePointer" && first == "PhysicalStorageBuffer") {
    buffer_pointer_types_.insert(instruction.result);
  }
  if (instruction.IsType()) return;
  value_types_[instruction.result] = first;
  if (result_is_int64) int64_values_.insert(instruction.result);
  // The address behind a cast pointer is kept so that a 64-bit load through it can be split. A
  // pointer from an access chain is not noted, and its load stays whole.
  if (instruction.opcode == "OpBitcast" && buffer_pointer_types_.contains(first)) {
    psb_sources_[instruction.result] = instruction.Operand(1);
  }
}

bool Int64Rules::IsUint(const Id& value) const {
  const auto type = value_types_.find(value);
  return type != value_types_.end() && type->second == uint_type_;
}

std::string Int64Rules::Replacement(const Instruction& instruction, bool result_is_int64) {
  if (result_is_int64) return Int64Replacement(instruction);
  const std::string& opcode = instruction.opcode;
  if (opcode == "OpUConvert" || opcode == "OpSConvert") {
    return Narrow(instruction.Operand(0), instruction.Operand(1));
  }
  if (opcode == "OpIEqual" || opcode == "OpINotEqual") return Compare(instruction);
  return {};
}

std::string Int64Rules::Int64Replacement(const Instruction& instruction) {
  const std::string& opcode = instruction.opcode;
  const Id& a = instruction.Operand(1);
  const Id& b = instruction.Operand(2);
  if (opcode == "OpConstant") return Constant(a);
  if (opcode == "OpIAdd") return Construct(EmitAdd64(a, b));
  if (opcode == "OpISub") return Subtract(a, b);
  if (opcode == "OpIMul") return Multiply(a, b);
  if (opcode == "OpSConvert") return SignExtend(a);
  if (opcode == "OpUConvert") return Construct({AsUint(a), module_.UintConstant(0)});
  if (opcode == "OpSelect") return Select(a, b, instruction.Operand(3));
  // Signed and unsigned 64-bit types are now one pair type, so a cast between them is a copy.
  if (opcode == "OpBitcast" && IsInt64(a)) return fmt::format("OpCopyObject {} {}", pair_type_, a);
  if (opcode == "OpLoad" && psb_sources_.contains(a)) return LoadThrough(psb_sources_.at(a));
  return {};
}

std::string Int64Rules::Constant(const std::string& literal) {
  // A negative literal wraps to its two's complement.
  const uint64_t value = std::strtoull(literal.c_str(), nullptr, 0);
  // 4294967298, which is 2^32 + 2, gives low 2 and high 1. The composite must itself be a
  // constant, as it is declared outside any function.
  const Id low = module_.UintConstant(static_cast<uint32_t>(value));
  const Id high = module_.UintConstant(static_cast<uint32_t>(value >> 32));
  return fmt::format("OpConstantComposite {} {} {}", pair_type_, low, high);
}

// Adds the two's complement of b. For 5 - 7, inverting 7 gives (0xFFFFFFF8, 0xFFFFFFFF), adding 1
// gives (0xFFFFFFF9, 0xFFFFFFFF), and adding 5 gives (0xFFFFFFFE, 0xFFFFFFFF), which is -2.
std::string Int64Rules::Subtract(const Id& a, const Id& b) {
  const Id inverted = Emit("OpNot {} {}", pair_type_, b);
  const Id negated = EmitPair(EmitAdd64(inverted, EmitSmall(1)));
  return Construct(EmitAdd64(a, negated));
}

// Keeps the low 64 bits, so the product of the two high words, which starts at bit 64, is never
// formed. For (0xFFFFFFFF, 1) times (2, 0), the low words give 0xFFFFFFFE with carry 1, the cross
// products are 0 and 2, and the high word is 3.
std::string Int64Rules::Multiply(const Id& a, const Id& b) {
  const Id wide_type = module_.EnsureType(fmt::format("OpTypeStruct {0} {0}", uint_type_));
  const Id a_low = Low(a), b_low = Low(b), a_high = High(a), b_high = High(b);
  const Id wide = Emit("OpUMulExtended {} {} {}", wide_type, a_low, b_low);
  const Id low = Low(wide), carry = High(wide);
  const Id cross = Emit("OpIMul {} {} {}", uint_type_, a_low, b_high);
  const Id other_cross = Emit("OpIMul {} {} {}", uint_type_, a_high, b_low);
  const Id partial = Emit("OpIAdd {} {} {}", uint_type_, carry, cross);
  return Construct({low, Emit("OpIAdd {} {} {}", uint_type_, partial, other_cross)});
}

std::string Int64Rules::SignExtend(const Id& value) {
  const Id int_type = module_.IntType();
  const Id as_int = IsUint(value) ? Emit("OpBitcast {} {}", int_type, value) : value;
  // Shifting by 31 fills the high word with the sign bit: -5 becomes (0xFFFFFFFB, 0xFFFFFFFF) and
  // 5 becomes (5, 0).
  const Id sign =
      Emit("OpShiftRightArithmetic {} {} {}", int_type, as_int, module_.UintConstant(31));
  return Construct({AsUint(value), AsUint(sign)});
}

// Dropping the high word truncates signed and unsigned values alike: (7, 1) gives 7. The low word
// is already unsigned, so that type needs only a copy.
std::string Int64Rules::Narrow(const Id& type, const Id& value) {
  return fmt::format("{} {} {}", type == uint_type_ ? "OpCopyObject" : "OpBitcast", type,
                     Low(value));
}

std::string Int64Rules::Select(const Id& condition, const Id& a, const Id& b) {
  // Before SPIR-V 1.4, selecting between vectors takes a vector condition, so the one boolean is
  // repeated for both words.
  const Id bool_pair = module_.EnsureType(fmt::format("OpTypeVector {} 2", module_.BoolType()));
  const Id both = Emit("OpCompositeConstruct {0} {1} {1}", bool_pair, condition);
  return fmt::format("OpSelect {} {} {} {}", pair_type_, both, a, b);
}

std::string Int64Rules::Compare(const Instruction& instruction) {
  const Id& bool_type = instruction.Operand(0);
  const Id bool_pair = module_.EnsureType(fmt::format("OpTypeVector {} 2", bool_type));
  // This gives one boolean per word. Equality needs both, inequality only one: (1, 0) and (1, 1)
  // compare by OpINotEqual as (false, true), which OpAny makes true.
  const Id each = Emit("{} {} {} {}", instruction.opcode, bool_pair, instruction.Operand(1),
                       instruction.Operand(2));
  return fmt::format("{} {} {}", instruction.opcode == "OpIEqual" ? "OpAll" : "OpAny", bool_type,
                     each);
}

// Two word loads, since the address may be aligned to four bytes only.
std::string Int64Rules::LoadThrough(const Id& address) {
  const Id pointer_type = module_.EnsureType("OpTypePointer PhysicalStorageBuffer " + uint_type_);
  // The carry matters here, since the second word can lie across a 4 GiB boundary: (0xFFFFFFFC, 1)
  // plus 4 is (0, 2).
  const Id high_address = EmitPair(EmitAdd64(address, EmitSmall(4)));
  const Id low_pointer = Emit("OpBitcast {} {}", pointer_type, address);
  const Id high_pointer = Emit("OpBitcast {} {}", pointer_type, high_address);
  return Construct({Emit("OpLoad {} {} Aligned 4", uint_type_, low_pointer),
                    Emit("OpLoad {} {} Aligned 4", uint_type_, high_pointer)});
}

Int64Rules::Words Int64Rules::EmitAdd64(const Id& a, const Id& b) {
  const Id a_low = Low(a), b_low = Low(b), a_high = High(a), b_high = High(b);
  const Id low = Emit("OpIAdd {} {} {}", uint_type_, a_low, b_low);
  // An unsigned sum that wrapped is smaller than either operand: 0xFFFFFFFF + 2 leaves 1, so the
  // high words get a carry of 1. A carry out of the high word is lost, as in 64-bit arithmetic.
  const Id wrapped = Emit("OpULessThan {} {} {}", module_.BoolType(), low, a_low);
  const Id one = module_.UintConstant(1), zero = module_.UintConstant(0);
  const Id carry = Emit("OpSelect {} {} {} {}", uint_type_, wrapped, one, zero);
  const Id high = Emit("OpIAdd {} {} {}", uint_type_, a_high, b_high);
  return {low, Emit("OpIAdd {} {} {}", uint_type_, high, carry)};
}

std::string Int64Rules::Construct(const Words& words) const {
  return fmt::format("OpCompositeConstruct {} {} {}", pair_type_, words.low, words.high);
}

Id Int64Rules::AsUint(const Id& value) {
  return IsUint(value) ? value : Emit("OpBitcast {} {}", uint_type_, value);
}

}  // namespace sarn::adreno

/*
 * Splits a SPIR-V module into its header and a flat list of instructions, edits that list and
 * joins it into words again. Placeholder calls become loads through physical addresses, and fixed
 * arrays of images and samplers become runtime arrays. Both edits keep the existing result ids, so
 * instructions that refer to them need no change. New instructions must go where SPIR-V's fixed
 * section order allows them.
 */
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "standin/tools/compiler/dialect.h"
#include "standin/tools/tool.h"

namespace standin {
namespace {

enum class Op : uint16_t {
  kSource = 3,
  kName = 5,
  kMemberName = 6,
  kExtension = 10,
  kMemoryModel = 14,
  kCapability = 17,
  kTypeInt = 21,
  kTypeImage = 25,
  kTypeSampler = 26,
  kTypeArray = 28,
  kTypeRuntimeArray = 29,
  kTypePointer = 32,
  kFunction = 54,
  kFunctionCall = 57,
  kLoad = 61,
  kBitcast = 124,
};

constexpr size_t kHeaderWords = 5;
constexpr size_t kIdBoundWord = 3;
constexpr uint32_t kRuntimeDescriptorArrayCapability = 5302;
constexpr uint32_t kPhysicalAddressesCapability = 5347;
constexpr uint32_t kPhysicalAddressingModel = 5348;
constexpr uint32_t kPhysicalStorageClass = 5349;
// With this bit set in a load's memory operands, the alignment in bytes follows as the next
// operand.
constexpr uint32_t kAlignedAccess = 0x2;

struct Instruction {
  Op op;
  std::vector<uint32_t> operands;

  // Reads a string operand that starts at word `first`. The view ends at the first zero byte, so
  // the operand must be a terminated SPIR-V string.
  std::string_view Text(size_t first) const {
    return reinterpret_cast<const char*>(operands.data() + first);
  }
};

Instruction Extension(std::string_view name) {
  // The extra word leaves room for the terminating zero: a name of 27 bytes takes 27 / 4 + 1 = 7
  // words, or 28 bytes, and one of 28 bytes takes 8 words.
  Instruction instruction = {Op::kExtension, std::vector<uint32_t>(name.size() / 4 + 1)};
  std::memcpy(instruction.operands.data(), name.data(), name.size());
  return instruction;
}

class Module {
 public:
  explicit Module(std::span<const uint32_t> words) {
    if (words.size() < kHeaderWords) throw ToolError("glslang wrote no module");
    header_.assign(words.begin(), words.begin() + kHeaderWords);
    for (words = words.subspan(kHeaderWords); !words.empty();) {
      // The upper half of the first word counts the whole instruction, itself included. A length
      // of zero would never advance the loop, and one beyond the end would read outside the
      // module.
      const size_t length = words[0] >> 16;
      if (length == 0 || length > words.size()) throw ToolError("glslang wrote a damaged module");
      code_.push_back({static_cast<Op>(words[0]), {words.begin() + 1, words.begin() + length}});
      words = words.subspan(length);
    }
  }

  // Does nothing without placeholder functions. If they are defined but never called, the module
  // still gets the addressing model and the capability.
  void ExpandLoads() {
    const std::set<uint32_t> placeholders = RemovePlaceholders();
    if (placeholders.empty()) return;
    const uint32_t address_type = AddressType();
    std::map<uint32_t, uint32_t> pointer_types;
    std::vector<Instruction> code;
    for (const Instruction& instruction : code_) {
      const std::vector<uint32_t>& operands = instruction.operands;
      if (instruction.op != Op::kFunctionCall || !placeholders.contains(operands[2])) {
        code.push_back(instruction);
        continue;
      }
      // glslang passes an argument as a pointer to a variable.
      const uint32_t type = operands[0], result = operands[1], argument = operands[3];
      if (!pointer_types.contains(type)) pointer_types[type] = NewId();
      const uint32_t address = NewId(), pointer = NewId();
      code.push_back({Op::kLoad, {address_type, address, argument}});
      code.push_back({Op::kBitcast, {pointer_types[type], pointer, address}});
      // Reuses the call's result id, so later uses of the value stay valid. The alignment is 4
      // bytes, or 8 when the loaded type is the 64-bit address type itself.
      code.push_back({Op::kLoad, {type, result, pointer, kAlignedAccess, sizeof(uint32_t)}});
      if (type == address_type) code.back().operands.back() = sizeof(uint64_t);
    }
    code_ = std::move(code);
    for (const auto& [type, pointer_type] : pointer_types) {
      // In front of the first function all global types are declared, so the pointee precedes its
      // pointer. The position is searched anew each time because an insertion invalidates
      // iterators.
      code_.insert(First(Op::kFunction),
                   {Op::kTypePointer, {pointer_type, kPhysicalStorageClass, type}});
    }
    First(Op::kMemoryModel)->operands[0] = kPhysicalAddressingModel;
    Require(kPhysicalAddressesCapability, "SPV_KHR_physical_storage_buffer");
  }

  void UnboundDescriptorArrays() {
    std::set<uint32_t> descriptor_types;
    bool found = false;
    for (Instruction& instruction : code_) {
      std::vector<uint32_t>& operands = instruction.operands;
      if (instruction.op == Op::kTypeImage || instruction.op == Op::kTypeSampler) {
        // SPIR-V declares a type before its use, so one pass has seen the element type when its
        // array comes up.
        descriptor_types.insert(operands[0]);
      } else if (instruction.op == Op::kTypeArray && descriptor_types.contains(operands[1])) {
        // Leaves out the third operand, the length. The new value is complete before the
        // assignment replaces the operands it was read from.
        instruction = {Op::kTypeRuntimeArray, {operands[0], operands[1]}};
        found = true;
      }
    }
    if (found) Require(kRuntimeDescriptorArrayCapability, "SPV_EXT_descriptor_indexing");
  }

  void StripDebug() {
    std::erase_if(code_, [](const Instruction& instruction) {
      return instruction.op == Op::kSource || instruction.op == Op::kName ||
             instruction.op == Op::kMemberName;
    });
  }

  std::vector<uint32_t> Words() const {
    std::vector<uint32_t> words = header_;
    for (const auto& [op, operands] : code_) {
      // The count includes this word: a capability with one operand starts with 2 << 16 | 17, or
      // 0x00020011.
      words.push_back(static_cast<uint32_t>(operands.size() + 1) << 16 | static_cast<uint32_t>(op));
      words.insert(words.end(), operands.begin(), operands.end());
    }
    return words;
  }

 private:
  // The header's bound is greater than every id in use, so its old value is free and the raised
  // one covers it.
  uint32_t NewId() { return header_[kIdBoundWord]++; }

  std::vector<Instruction>::iterator First(Op op) {
    return std::ranges::find(code_, op, &Instruction::op);
  }

  // Capabilities must precede extensions. Inserting the pair at the first instruction that is no
  // capability ends the one group and begins the other.
  void Require(uint32_t capability, std::string_view extension) {
    const auto after_capabilities = std::ranges::find_if(
        code_, [](const Instruction& instruction) { return instruction.op != Op::kCapability; });
    code_.insert(after_capabilities, {{Op::kCapability, {capability}}, Extension(extension)});
  }

  uint32_t AddressType() const {
    for (const auto& [op, operands] : code_) {
      if (op == Op::kTypeInt && operands[1] == 64 && operands[2] == 0) return operands[0];
    }
    throw ToolError("the module has no address type");
  }

  // One pass is enough, since names come before functions in a module. A function is dropped from
  // its kFunction up to the next one, body and end included; the names left behind go in
  // StripDebug().
  std::set<uint32_t> RemovePlaceholders() {
    std::set<uint32_t> functions;
    std::vector<Instruction> kept;
    bool inside = false;
    for (Instruction& instruction : code_) {
      const Op op = instruction.op;
      if (op == Op::kName && instruction.Text(1).starts_with(kLoadPlaceholder)) {
        functions.insert(instruction.operands[0]);
      }
      if (op == Op::kFunction) inside = functions.contains(instruction.operands[1]);
      if (!inside) kept.push_back(std::move(instruction));
    }
    code_ = std::move(kept);
    return functions;
  }

  std::vector<uint32_t> header_;
  std::vector<Instruction> code_;
};

}  // namespace

std::vector<uint32_t> CompleteModule(std::span<const uint32_t> words) {
  Module module(words);
  // Must run before StripDebug(), because the placeholders are known by their names alone.
  module.ExpandLoads();
  module.UnboundDescriptorArrays();
  module.StripDebug();
  return module.Words();
}

}  // namespace standin

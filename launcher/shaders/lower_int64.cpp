#include "launcher/shaders/lower_int64.h"

#include <spirv-tools/libspirv.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "launcher/shaders/int64_rules.h"
#include "support/text.h"

namespace sarn::adreno {
namespace {

constexpr char kUintDefinition[] = "OpTypeInt 32 0";

// Records every type in the module, and returns the 64-bit integer ones in their order.
std::vector<Id> ScanTypes(SpirvModule& module) {
  std::vector<Id> int64_types;
  for (const std::string_view line : module.lines()) {
    if (line.find("OpType") == line.npos) continue;
    const Instruction type = Instruction::Parse(line);
    if (!type.IsType()) continue;
    module.SetType(type.result, type.Definition());
    if (type.opcode == "OpTypeInt" && type.Operand(0) == "64") int64_types.push_back(type.result);
    if (type.opcode == "OpTypeVector" && std::ranges::count(int64_types, type.Operand(0))) {
      throw Unhandled::Operation(type);
    }
  }
  return int64_types;
}

// A module may declare a type other than a pointer, a structure or an array only once. Its 64-bit
// integer types and its own vector of two words all become one type, under the id of the first
// 64-bit type; and a type that this makes the same as an earlier one, such as a function type
// that took a signed and one that took an unsigned 64-bit integer, becomes that earlier one.
class PairType {
 public:
  PairType(SpirvModule& module, const std::vector<Id>& int64_types)
      : module_(module), id_(int64_types.front()), paired_(int64_types.begin(), int64_types.end()) {
    if (module.FindType(kUintDefinition).empty()) module.SetType(module.NewId(), kUintDefinition);
    definition_ = fmt::format("OpTypeVector {} 2", module.UintType());
    if (const Id own = module.FindType(definition_); !own.empty()) paired_.insert(own);
    for (const Id& type : paired_) aliases_.emplace(type, id_);
    FindRepeats();
  }

  const Id& id() const { return id_; }

  // True for the declaration of a type that this drops, or of the word type, which this writes
  // in its stead: each at the first place where something may refer to it.
  bool Redeclare(const Id& type) {
    const bool paired = paired_.contains(type);
    if (!paired && type != module_.UintType()) return aliases_.contains(type);
    if (!std::exchange(uint_declared_, true)) {
      module_.Write(fmt::format("{} = {}", module_.UintType(), kUintDefinition));
    }
    if (paired && !std::exchange(declared_, true)) {
      module_.Write(fmt::format("{} = {}", id_, definition_));
    }
    return true;
  }

  std::string Rename(std::string_view line) const {
    std::string renamed;
    size_t copied = 0;
    ForEachId(line, [&](size_t at, std::string_view id) {
      const auto alias = aliases_.find(Id(id));
      if (alias == aliases_.end()) return;
      (renamed += line.substr(copied, at - copied)) += alias->second;
      copied = at + id.size();
    });
    return renamed += line.substr(copied);
  }

 private:
  // Before anything is written, since names and decorations of a type stand above it. A type
  // refers only to types declared above it, so one walk finds repeats of repeats too.
  void FindRepeats() {
    std::unordered_map<std::string, Id> first_with;
    first_with.emplace(definition_, id_);
    for (const std::string_view line : module_.lines()) {
      if (line.find("OpType") == line.npos) continue;
      Instruction type = Instruction::Parse(line);
      if (!type.IsType() || aliases_.contains(type.result) || MayRepeat(type.opcode)) continue;
      for (std::string& operand : type.operands) operand = Rename(operand);
      const auto [first, inserted] = first_with.emplace(type.Definition(), type.result);
      if (!inserted) aliases_.emplace(type.result, first->second);
    }
  }

  // These may carry decorations of their own, which merging would pile onto one id.
  static bool MayRepeat(std::string_view opcode) {
    return opcode == "OpTypePointer" || opcode == "OpTypeStruct" || opcode == "OpTypeArray" ||
           opcode == "OpTypeRuntimeArray";
  }

  SpirvModule& module_;
  Id id_;
  std::unordered_set<Id> paired_;
  std::unordered_map<Id, Id> aliases_;
  std::string definition_;
  bool uint_declared_ = false;
  bool declared_ = false;
};

std::optional<std::string> Lower(SpirvModule& module) {
  const std::vector<Id> int64_types = ScanTypes(module);
  if (int64_types.empty()) return std::nullopt;
  PairType pair(module, int64_types);
  Int64Rules rules(module, pair.id());

  for (const std::string_view line : module.lines()) {
    if (Trim(line) == "OpCapability Int64") continue;
    Instruction instruction = Instruction::Parse(line);
    if (instruction.IsType() && pair.Redeclare(instruction.result)) continue;
    if (instruction.opcode == "OpFunction") module.EndDeclarations();

    const bool result_is_int64 = std::ranges::count(int64_types, instruction.Operand(0)) != 0;
    for (std::string& operand : instruction.operands) operand = pair.Rename(operand);
    if (!rules.LowerInstruction(instruction, result_is_int64)) {
      module.Write(pair.Rename(Trim(line)));
    }
  }
  if (!module.HasFunctions()) throw Unhandled{"no function"};
  return module.Text();
}

// SPIRV-Tools' conversions. Each returns nothing after setting the error.
class Converter {
 public:
  explicit Converter(std::string& error) : error_(error) {}

  std::optional<std::string> Disassemble(const std::vector<uint32_t>& words) {
    spv_text text = nullptr;
    spv_diagnostic diagnostic = nullptr;
    const spv_result_t result =
        spvBinaryToText(context_.get(), words.data(), words.size(),
                        SPV_BINARY_TO_TEXT_OPTION_NO_HEADER, &text, &diagnostic);
    const std::unique_ptr<spv_text_t, void (*)(spv_text)> owner(text, spvTextDestroy);
    if (!Succeeded("disassemble", result, diagnostic)) return std::nullopt;
    return std::string(text->str, text->length);
  }

  std::optional<std::vector<uint32_t>> Assemble(const std::string& text) {
    spv_binary binary = nullptr;
    spv_diagnostic diagnostic = nullptr;
    const spv_result_t result = spvTextToBinaryWithOptions(
        context_.get(), text.data(), text.size(), SPV_TEXT_TO_BINARY_OPTION_PRESERVE_NUMERIC_IDS,
        &binary, &diagnostic);
    const std::unique_ptr<spv_binary_t, void (*)(spv_binary)> owner(binary, spvBinaryDestroy);
    if (!Succeeded("assemble", result, diagnostic)) return std::nullopt;
    return std::vector(binary->code, binary->code + binary->wordCount);
  }

  bool Validate(const std::vector<uint32_t>& words) {
    const std::unique_ptr<spv_validator_options_t, void (*)(spv_validator_options)> options(
        spvValidatorOptionsCreate(), spvValidatorOptionsDestroy);
    // dxc lays buffers out as Direct3D does, which only the scalar rules of layout allow.
    spvValidatorOptionsSetScalarBlockLayout(options.get(), true);
    spv_const_binary_t binary = {words.data(), words.size()};
    spv_diagnostic diagnostic = nullptr;
    const spv_result_t result =
        spvValidateWithOptions(context_.get(), options.get(), &binary, &diagnostic);
    return Succeeded("validate", result, diagnostic);
  }

 private:
  bool Succeeded(const char* action, spv_result_t result, spv_diagnostic diagnostic) {
    if (result != SPV_SUCCESS) {
      error_ = fmt::format("{}: {}", action, diagnostic ? diagnostic->error : "?");
    }
    spvDiagnosticDestroy(diagnostic);
    return result == SPV_SUCCESS;
  }

  std::string& error_;
  const std::unique_ptr<spv_context_t, void (*)(spv_context)> context_{
      spvContextCreate(SPV_ENV_VULKAN_1_1), spvContextDestroy};
};

}  // namespace

bool LowerInt64Text(std::string_view text, std::string& lowered, std::string* error) {
  try {
    SpirvModule module(text);
    std::optional<std::string> result = Lower(module);
    if (result) lowered = std::move(*result);
    return result.has_value();
  } catch (const Unhandled& unhandled) {
    if (error) *error = unhandled.message;
    return false;
  }
}

bool LowerInt64(std::vector<uint32_t>& words, std::string* error) {
  std::string failure;
  Converter converter(failure);
  const std::optional<std::string> text = converter.Disassemble(words);
  if (std::string lowered; text && LowerInt64Text(*text, lowered, &failure)) {
    // Whatever the rules missed must fail here, and not on the phone.
    auto assembled = converter.Assemble(lowered);
    if (assembled && converter.Validate(*assembled)) words = std::move(*assembled);
  }
  if (error && !failure.empty()) *error = failure;
  return failure.empty();
}

}  // namespace sarn::adreno

// A SPIR-V module as assembly text with numeric ids ("%17"), one instruction to a line. Nothing
// here knows SPIR-V's meaning: every answer rests on the words of a line.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sarn::adreno {

using Id = std::string;

// Calls `visit` with the position and text of every "%" and the digits behind it.
template <typename Visitor>
void ForEachId(std::string_view text, Visitor visit) {
  for (size_t at = text.find('%'); at != text.npos; at = text.find('%', at + 1)) {
    const std::string_view id = text.substr(at, text.find_first_not_of("0123456789", at + 1) - at);
    if (id.size() > 1) visit(at, id);
  }
}

struct Instruction {
  static Instruction Parse(std::string_view line);

  bool IsType() const { return !result.empty() && opcode.starts_with("OpType"); }
  // Empty beyond the last. Operand 0 of an instruction that yields a value is the value's type.
  const std::string& Operand(size_t index) const;
  // The opcode and the operands, as in "OpTypeInt 32 0".
  std::string Definition() const;

  Id result;  // Empty when there is none.
  std::string opcode;
  std::vector<std::string> operands;
};

// The module's text going in, and the rewritten one coming out. Lookups that find nothing answer
// with an empty id.
class SpirvModule {
 public:
  // `text` must outlive the module.
  explicit SpirvModule(std::string_view text);

  const std::vector<std::string_view>& lines() const { return lines_; }

  Id NewId();

  // The first type, in the order recorded, with exactly this definition.
  Id FindType(const std::string& definition) const;
  // Records a type whose declaration the caller writes. A type recorded before under this id gets
  // the new definition and keeps its place.
  void SetType(const Id& id, const std::string& definition);
  // FindType, but a missing type is declared. The first answer for a definition stays its answer.
  Id EnsureType(const std::string& definition);
  Id UintType() { return EnsureType("OpTypeInt 32 0"); }
  Id IntType() { return EnsureType("OpTypeInt 32 1"); }
  Id BoolType() { return EnsureType("OpTypeBool"); }
  // Declared once for each value.
  Id UintConstant(uint32_t value);

  void Write(std::string_view line);
  // Writes the instruction under a new result id.
  Id Emit(std::string_view instruction);

  // Until this call a new declaration is written in place. Later ones are moved up to this point,
  // where the first function begins.
  void EndDeclarations() { in_functions_ = true; }
  bool HasFunctions() const { return in_functions_; }
  std::string Text() const { return declarations_ + functions_; }

 private:
  Id Declare(std::string_view definition);

  std::vector<std::string_view> lines_;
  uint32_t next_id_ = 1;
  std::vector<std::pair<Id, std::string>> types_;
  std::unordered_map<std::string, Id> answers_;
  std::map<uint32_t, Id> uint_constants_;
  bool in_functions_ = false;
  std::string declarations_;
  std::string functions_;
};

}  // namespace sarn::adreno

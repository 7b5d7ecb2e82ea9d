/*
 * Reads SPIR-V assembly by its words and rebuilds a module as two growing strings, declarations
 * and functions, which are joined at the end. The constructor splits the incoming text into lines
 * and scans its ids, so that new ids start above them. A type is looked up by the exact text of
 * its definition, and a missing type or constant is added to the declarations even while function
 * text is being written.
 */
#include "launcher/shaders/spirv_module.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "support/text.h"

namespace sarn::adreno {
namespace {

// More digits can only stand inside a string literal, and might not fit.
constexpr size_t kLongestIdNumber = 9;

std::vector<std::string> SplitWords(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\v\f";
  std::vector<std::string> words;
  // Blank text never enters the loop. A word that runs to the end of the text leaves `end` at
  // npos, which makes the next search answer npos as well.
  for (size_t at = text.find_first_not_of(kSpace); at != text.npos;) {
    const size_t end = text.find_first_of(kSpace, at);
    words.emplace_back(text.substr(at, end - at));
    at = text.find_first_not_of(kSpace, end);
  }
  return words;
}

bool IsId(std::string_view word) {
  return word.size() > 1 && word[0] == '%' && word.find_first_not_of("0123456789", 1) == word.npos;
}

}  // namespace

Instruction Instruction::Parse(std::string_view line) {
  std::vector<std::string> words = SplitWords(line);
  if (words.empty()) return {};
  // "%7 = OpTypeInt 32 0" gives the result "%7", the opcode "OpTypeInt" and two operands. Asking
  // for three words ensures that an opcode follows the "=".
  const bool has_result = words.size() >= 3 && IsId(words[0]) && words[1] == "=";
  const auto opcode = words.begin() + (has_result ? 2 : 0);
  Instruction instruction{has_result ? words[0] : "", *opcode};
  words.erase(words.begin(), opcode + 1);
  instruction.operands = std::move(words);
  return instruction;
}

const std::string& Instruction::Operand(size_t index) const {
  // Static, because the caller gets a reference that must outlive this call.
  static const std::string kNone;
  return index < operands.size() ? operands[index] : kNone;
}

std::string Instruction::Definition() const {
  std::string text = opcode;
  for (const std::string& operand : operands) (text += ' ') += operand;
  return text;
}

SpirvModule::SpirvModule(std::string_view text) : lines_(SplitLines(text)) {
  ForEachId(text, [this](size_t, std::string_view id) {
    id.remove_prefix(1);
    uint32_t number = 0;
    // "%41" raises next_id_ to 42. A skipped number counts as 0 and changes nothing, and nine
    // digits plus one still fit into 32 bits.
    if (id.size() <= kLongestIdNumber) std::from_chars(id.begin(), id.end(), number);
    next_id_ = std::max(next_id_, number + 1);
  });
}

Id SpirvModule::NewId() { return fmt::format("%{}", next_id_++); }

Id SpirvModule::FindType(const std::string& definition) const {
  const auto found = std::ranges::find(types_, definition, &std::pair<Id, std::string>::second);
  return found == types_.end() ? Id() : found->first;
}

void SpirvModule::SetType(const Id& id, const std::string& definition) {
  const auto found = std::ranges::find(types_, id, &std::pair<Id, std::string>::first);
  if (found == types_.end()) {
    types_.emplace_back(id, definition);
  } else {
    found->second = definition;
  }
}

Id SpirvModule::EnsureType(const std::string& definition) {
  // The reference stays valid below, since neither FindType nor Declare touches answers_. An empty
  // id marks a definition not asked for before.
  Id& id = answers_[definition];
  if (!id.empty()) return id;
  id = FindType(definition);
  if (id.empty()) {
    id = Declare(definition);
    types_.emplace_back(id, definition);
  }
  return id;
}

Id SpirvModule::UintConstant(uint32_t value) {
  Id& id = uint_constants_[value];
  // UintType() runs before the constant is declared, so the type's line comes first.
  if (id.empty()) id = Declare(fmt::format("OpConstant {} {}", UintType(), value));
  return id;
}

void SpirvModule::Write(std::string_view line) {
  ((in_functions_ ? functions_ : declarations_) += line) += '\n';
}

Id SpirvModule::Emit(std::string_view instruction) {
  Id id = NewId();
  Write(fmt::format("{} = {}", id, instruction));
  return id;
}

Id SpirvModule::Declare(std::string_view definition) {
  // Unlike Write, this goes to the declarations whether or not functions have begun.
  Id id = NewId();
  declarations_ += fmt::format("{} = {}\n", id, definition);
  return id;
}

}  // namespace sarn::adreno

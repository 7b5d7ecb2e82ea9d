// The patterns are matched by hand: std::regex recurses per character, and a long line would
// overflow the stack.
#include "launcher/shaders/constant_loads.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <charconv>
#include <optional>

#include "support/text.h"

namespace loader {
namespace {

using Replacement = std::optional<std::string>;

constexpr std::string_view kLoad = "vk::RawBufferLoad<";
constexpr std::string_view kSharedBase = ">(g_PushConstants.SharedConstants + ";
constexpr std::string_view kPushConstants =
    "[[vk::push_constant]] ConstantBuffer<PushConstants> g_PushConstants;";
constexpr std::string_view kBufferDeclarations = R"(

struct XenosAluConstants { float4 c[256]; };
struct XenosSharedConstants { uint4 u[112]; };
[[vk::binding(0, 4)]] ConstantBuffer<XenosAluConstants> g_VSC;
[[vk::binding(1, 4)]] ConstantBuffer<XenosAluConstants> g_PSC;
[[vk::binding(2, 4)]] ConstantBuffer<XenosSharedConstants> g_SC;
)";
constexpr int kRegisterBytes = 16;
constexpr size_t kLinesListed = 5;

// Each Take moves past what it names, or stays and fails.
struct Scanner {
  std::string_view rest;

  bool Take(std::string_view text) {
    if (!rest.starts_with(text)) return false;
    rest.remove_prefix(text.size());
    return true;
  }

  bool AtDigit() const { return !rest.empty() && rest[0] >= '0' && rest[0] <= '9'; }

  // Reads decimal digits only: "-4" is refused by AtDigit, although from_chars would take it, and
  // so is a number above 2^31 - 1. "32, 0x10)" gives 32 and leaves ", 0x10)".
  std::optional<int64_t> TakeOffset() {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(rest.begin(), rest.end(), value);
    if (!AtDigit() || error != std::errc()) return std::nullopt;
    rest = {end, rest.end()};
    return value;
  }

  // Returns the text before `end`.
  std::optional<std::string_view> TakeThrough(std::string_view end) {
    const size_t at = rest.find(end);
    if (at == rest.npos) return std::nullopt;
    const std::string_view before = rest.substr(0, at);
    rest.remove_prefix(at + end.size());
    return before;
  }
};

// A rule starts behind kLoad and takes the rest of its load.
using Rule = Replacement (*)(Scanner& load);

// Each rule works on a copy of the scanner, so a refusal costs nothing: kLoad is written back and
// the search goes on right behind it, where it can still find a load nested in the refused one.
// After a match it goes on behind the whole load, and the replacement is not searched again.
std::string ReplaceMatches(std::string_view text, Rule rule) {
  std::string result;
  Scanner scanner{text};
  while (const std::optional<std::string_view> before = scanner.TakeThrough(kLoad)) {
    result += *before;
    Scanner load = scanner;
    const Replacement replacement = rule(load);
    result += replacement ? *replacement : kLoad;
    if (replacement) scanner = load;
  }
  return result += scanner.rest;
}

const char* TakeAluBuffer(Scanner& load) {
  if (load.Take("float4>(g_PushConstants.VertexShaderConstants + ")) return "g_VSC";
  if (load.Take("float4>(g_PushConstants.PixelShaderConstants + ")) return "g_PSC";
  return nullptr;
}

std::optional<int64_t> TakeSharedOffset(Scanner& load, std::string_view type) {
  return load.Take(type) && load.Take(kSharedBase) ? load.TakeOffset() : std::nullopt;
}

// Turns a byte offset into a register and one of its four components: 40 gives g_SC.u[2][2], from
// 40 / 16 and 40 % 16 / 4.
std::string SharedConstantRef(int64_t offset) {
  return fmt::format("g_SC.u[{}][{}]", offset / kRegisterBytes, offset % kRegisterBytes / 4);
}

// "VertexShaderConstants + 32, 0x10)" ends up as "g_VSC.c[2]".
Replacement MapAluConstant(Scanner& load) {
  const char* buffer = TakeAluBuffer(load);
  const std::optional<int64_t> offset = load.TakeOffset();
  if (!buffer || !offset || !load.Take(", 0x10)")) return std::nullopt;
  return fmt::format("{}.c[{}]", buffer, *offset / kRegisterBytes);
}

// The factor 16 falls away because the buffer is indexed by register: "PixelShaderConstants + (i +
// 3) * 16, 0x10)" ends up as "g_PSC.c[(i + 3)]". A shared load inside the index is copied as it is
// and left to the later rules.
Replacement MapAluConstantIndexed(Scanner& load) {
  const char* buffer = TakeAluBuffer(load);
  if (!buffer || !load.Take("(")) return std::nullopt;
  const std::optional<std::string_view> index = load.TakeThrough(") * 16, 0x10)");
  if (!index) return std::nullopt;
  return fmt::format("{}.c[({})]", buffer, *index);
}

Replacement MapSharedScalar(Scanner& load) {
  // "float" also matches the start of "float4", but the ">" that kSharedBase begins with then
  // fails.
  const char* cast = load.Take("uint")    ? ""
                     : load.Take("float") ? "asfloat"
                     : load.Take("int")   ? "asint"
                                          : nullptr;
  const std::optional<int64_t> offset = TakeSharedOffset(load, "");
  // A second offset is added: 256 + 4 is byte 260, so a float becomes asfloat(g_SC.u[16][1]).
  const std::optional<int64_t> more = load.Take(" + ") ? load.TakeOffset() : 0;
  if (!cast || !offset || !more || !load.Take(")")) return std::nullopt;
  return fmt::format("{}({})", cast, SharedConstantRef(*offset + *more));
}

Replacement MapSharedIndexed(Scanner& load) {
  const std::optional<int64_t> offset = TakeSharedOffset(load, "float4");
  // INDEX is matched as literal text. Offset 64 gives u[4 + (INDEX)].
  if (!offset || !load.Take(" + (INDEX) * 16)")) return std::nullopt;
  return fmt::format("asfloat(g_SC.u[{} + (INDEX)])", *offset / kRegisterBytes);
}

// Offset 8 becomes two float loads, at "8" and at "8 + 4", the form whose second offset
// MapSharedScalar adds up.
Replacement SplitTwoFloats(Scanner& load) {
  const std::optional<int64_t> offset = TakeSharedOffset(load, "float2");
  if (!offset || !load.Take(")")) return std::nullopt;
  return fmt::format("float2({0}float{1}{2}), {0}float{1}{2} + 4))", kLoad, kSharedBase, *offset);
}

std::string WithoutUintCasts(std::string_view line) {
  std::string result;
  constexpr std::string_view kCast = "(uint)";
  // The "(" behind the cast is part of the search but stays in the line: "(uint)(x)" becomes
  // "(x)", while "(uint)x" is kept.
  for (size_t at; (at = line.find("(uint)(")) != line.npos; line.remove_prefix(at + kCast.size())) {
    result += line.substr(0, at);
  }
  return result += line;
}

// Looks for what the rules left over, with a looser pattern: no "vk::" is needed and the type can
// be anything. A shared load counts only when a number follows.
bool HasConstantLoad(std::string_view line) {
  for (Scanner scanner{line}; scanner.TakeThrough("RawBufferLoad<");) {
    Scanner load = scanner;
    if (!load.TakeThrough(">") || !load.Take("(g_PushConstants.")) continue;
    if (load.Take("VertexShaderConstants") || load.Take("PixelShaderConstants")) return true;
    if (load.Take("SharedConstants + ") && load.AtDigit()) return true;
  }
  return false;
}

std::string RewriteLine(std::string_view original) {
  std::string line(original);
  if (line.find(kLoad) != line.npos) {
    for (const Rule rule :
         {MapAluConstant, MapAluConstantIndexed, MapSharedScalar, MapSharedIndexed}) {
      line = ReplaceMatches(line, rule);
    }
  }
  return WithoutUintCasts(line);
}

}  // namespace

bool RewriteConstantLoads(std::string& hlsl, std::string* error) {
  std::string output;
  output.reserve(hlsl.size() + 1);
  std::vector<std::string> unmapped;
  for (const std::string_view original : sarn::Split(hlsl, '\n')) {
    const std::string line = RewriteLine(original);
    if (unmapped.size() < kLinesListed && HasConstantLoad(line)) unmapped.push_back(line);
    (output += line) += '\n';
  }
  // Each piece got a line feed, also the last, which had none.
  output.pop_back();
  // `hlsl` is still unchanged on this way out.
  if (!unmapped.empty()) {
    if (error) *error = fmt::format("unmapped constant loads:\n{}", fmt::join(unmapped, "\n"));
    return false;
  }

  const size_t at = output.find(kPushConstants);
  // Uses read "g_VSC.c[", so "g_VSC;" matches the declaration and not them, and text that has the
  // declarations gets no second set.
  if (at != output.npos && output.find("g_VSC;") == output.npos) {
    output.insert(at + kPushConstants.size(), kBufferDeclarations);
  }
  hlsl = std::move(output);
  return true;
}

// Text with float2 loads of shared constants has to pass through here before RewriteConstantLoads,
// which has no rule for them and reports them as unmapped.
std::string SplitTwoFloatLoads(std::string_view hlsl) {
  return ReplaceMatches(hlsl, SplitTwoFloats);
}

}  // namespace loader

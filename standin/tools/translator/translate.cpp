/*
 * Wraps a shader's source, itself unchanged, in a complete HLSL main(). The constructor first
 * collects the names in the source; Translate() then consults them to build definitions,
 * parameters, a prologue and an epilogue, and joins these around the source. Pixel and vertex
 * shaders differ in their parameters and epilogue but share the interpolator table, which makes
 * their locations agree.
 */
#include "standin/tools/translator/translate.h"

#include <fmt/format.h>

#include <set>
#include <string_view>
#include <vector>

#include "standin/tools/shared_layout.h"
#include "standin/tools/tool.h"

namespace standin {
namespace {

constexpr unsigned kTemporaries = 32;
constexpr unsigned kRenderTargets = 4;
constexpr unsigned kPixelBooleansShift = 16;

// A location's place in the list is the number added to the name: with {0, 16, 17, 18}, Position1
// is at location 16.
struct Usage {
  std::string_view name;
  std::vector<unsigned> locations;  // By usage index.
};

// Together the lists use each location from 0 to 31 exactly once, so a new entry must not repeat
// one.
const Usage kVertexInputs[] = {
    {"Position", {0, 16, 17, 18}},
    {"Normal", {1, 27}},
    {"Tangent", {2, 28}},
    {"Binormal", {3}},
    {"TexCoord", {4, 5, 6, 7, 8, 9, 10, 11, 19, 20, 21, 22, 23, 24, 25, 26}},
    {"Color", {12, 13}},
    {"BlendIndices", {14, 29}},
    {"BlendWeight", {15, 30}},
    {"PointSize", {31}},
};

// The vertex shader's outputs and the pixel shader's inputs both take their locations from here;
// Color0 is 16 on both sides.
const Usage kInterpolators[] = {
    {"TexCoord", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    {"Color", {16, 17}},
};

// Calls `visit` with each name such as "Color1" and its location.
void ForEach(const auto& usages, const auto& visit) {
  for (const Usage& usage : usages) {
    for (size_t i = 0; i < usage.locations.size(); ++i) {
      visit(fmt::format("{}{}", usage.name, i), usage.locations[i]);
    }
  }
}

// Declares around the source exactly what the source names.
class Translator {
 public:
  // Keeps a reference to the microcode and a view of its source, so both must outlive this object.
  explicit Translator(const guest_shader::Microcode& microcode)
      : microcode_(microcode),
        source_(reinterpret_cast<const char*>(microcode.source), microcode.source_size) {
    ScanNames();
  }

  // Appends to the member texts, so it may be called only once per object.
  std::string Translate() {
    DefineConstants();
    DefineFetchSlots();
    if (IsPixel()) {
      WrapPixelShader();
    } else {
      WrapVertexShader();
    }
    for (unsigned i = 0; i < kTemporaries; ++i) {
      if (Uses(fmt::format("r{}", i))) prologue_ += fmt::format("  float4 r{} = 0.0;\n", i);
    }
    // The source gets a block of its own, where its declarations may repeat a name from the
    // prologue. The epilogue follows that block and works on the finished outputs.
    return fmt::format("\n{}\nvoid main(\n    {}) {{\n{}  {{\n{}\n  }}\n{}}}\n", definitions_,
                       fmt::join(parameters_, ",\n    "), prologue_, source_, epilogue_);
  }

 private:
  bool IsPixel() const { return microcode_.stage == guest_shader::Stage::kPixel; }
  bool Uses(const std::string& name) const { return names_.contains(name); }

  // Takes each run of name characters as a name, numbers and keywords included, without regard to
  // HLSL syntax.
  void ScanNames() {
    std::string previous;
    for (size_t at = 0; at < source_.size(); ++at) {
      const size_t start = at;
      while (at < source_.size() && guest_shader::detail::IsNameCharacter(source_[at])) ++at;
      if (at == start) continue;
      const std::string name(source_.substr(start, at - start));
      // A return would leave main() before the epilogue has run.
      if (name == "return") throw ToolError("a shader may not return");
      // Looks at the two characters right before the name: "r1 = vfetchIndirect(" passes, while a
      // call nested in another expression is refused.
      if (name == "vfetchIndirect" && (IsPixel() || !source_.substr(0, start).ends_with("= "))) {
        throw ToolError("vfetchIndirect must follow \"= \" in a vertex shader");
      }
      // In "tfetch2D(3, ...)" the name after tfetch2D is "3", which marks slot 3 as used.
      if (previous.starts_with("tfetch")) slots_.insert(name);
      names_.insert(name);
      previous = name;
    }
  }

  void DefineConstants() {
    // Left without its closing parenthesis, so that each definition can add its own offset and
    // alignment.
    const std::string load =
        fmt::format("vk::RawBufferLoad<float4>(g_PushConstants.{}ShaderConstants",
                    IsPixel() ? "Pixel" : "Vertex");
    for (unsigned i = 0; i < guest_shader::kConstantCount; ++i) {
      if (!microcode_.constants.Test(i)) continue;
      // A float4 takes 16 bytes, so c5 is loaded from offset 80.
      definitions_ += fmt::format("#define c{} {} + {}, 0x10)\n", i, load, 16 * i);
    }
    // Clamping keeps a computed index inside the array: cArray(8, 4, 9) uses index 3, thus
    // constant 11 at offset 176.
    definitions_ += fmt::format(
        "#define cArray(FIRST, COUNT, INDEX) {} + (FIRST + (uint)(clamp(int(INDEX), 0, COUNT - 1)))"
        " * 16, 0x10)\n",
        load);
    // Both stages share g_Booleans: boolConstant(3) tests bit 3 in a vertex shader and bit 19 in a
    // pixel shader.
    definitions_ += fmt::format("#define boolConstant(N) (((g_Booleans >> ({} + (N))) & 1) != 0)\n",
                                IsPixel() ? kPixelBooleansShift : 0);
  }

  void DefineFetchSlots() {
    using namespace guest_shader::shared_layout;
    for (unsigned slot = 0; slot < kFetchSlots; ++slot) {
      // Compares decimal text, so the source must write a slot as 3 and not as 0x3.
      if (!slots_.contains(std::to_string(slot))) continue;
      const auto define = [&](std::string_view name, std::string_view type, unsigned table) {
        // Each table has four bytes per slot; the sampler of slot 3 is at 384 + 12 = 396.
        definitions_ += fmt::format(
            "#define g_{}_{} vk::RawBufferLoad<{}>(g_PushConstants.SharedConstants + {} + {})\n",
            name, slot, type, table, 4 * slot);
      };
      define("Texture2D", "uint", kTexture2D);
      define("Texture3D", "uint", kTexture3D);
      define("TextureCube", "uint", kTextureCube);
      define("Sampler", "uint", kSampler);
      define("ExponentScale", "float", kExponentScale);
    }
  }

  void AddInputIfUsed(const std::string& name, unsigned location) {
    if (!Uses("i" + name)) return;
    parameters_.push_back(
        fmt::format("[[vk::location({})]] in float4 i{} : {}", location, name, name));
  }

  void AddOutput(std::string_view attribute, std::string_view type, const std::string& name,
                 std::string_view semantic) {
    parameters_.push_back(fmt::format("{}out {} {} : {}", attribute, type, name, semantic));
    // The source may leave an output or some of its components unwritten, and HLSL gives those no
    // defined value.
    prologue_ += fmt::format("  {} = 0.0;\n", name);
  }

  void WrapVertexShader() {
    ForEach(kVertexInputs, [&](const std::string& name, unsigned location) {
      AddInputIfUsed(name, location);
      // Lets the source use an input's location as a number: kNormal1 becomes 27.
      if (Uses("k" + name)) definitions_ += fmt::format("#define k{} {}\n", name, location);
    });
    if (Uses("iVertexId")) parameters_.push_back("in uint iVertexId : SV_VertexID");
    AddOutput("", "float4", "oPos", "SV_Position");
    AddOutput("[[vk::builtin(\"PointSize\")]] ", "float", "oPointSize", "PSIZE");
    // Declares every interpolator, used or not, since the pixel shader that will read them is not
    // known here.
    ForEach(kInterpolators, [&](const std::string& name, unsigned location) {
      AddOutput(fmt::format("[[vk::location({})]] ", location), "float4", "o" + name, name);
    });
    // Overrides whatever size the source wrote to oPointSize.
    epilogue_ = "  oPos = toHostPosition(oPos);\n  oPointSize = 1.0;\n";
  }

  void WrapPixelShader() {
    parameters_.push_back("in float4 iHostPos : SV_Position");
    if (Uses("iPos")) prologue_ += "  float4 iPos = toGuestPixel(iHostPos);\n";
    ForEach(kInterpolators,
            [&](const std::string& name, unsigned location) { AddInputIfUsed(name, location); });
    // Must come before the loop below: this assigns the epilogue while the loop appends, and the
    // tests need the alpha before g_OutputScale changes it.
    if (Uses("oC0")) {
      epilogue_ = "  if (!passesAlphaTest(oC0.w) || !coversPixel(oC0.w, iHostPos.xy)) discard;\n";
    }
    for (unsigned i = 0; i < kRenderTargets; ++i) {
      const std::string name = fmt::format("oC{}", i);
      if (!Uses(name)) continue;
      AddOutput("", "float4", name, fmt::format("SV_Target{}", i));
      epilogue_ += fmt::format("  {} *= g_OutputScale({});\n", name, i);
    }
    // Declared on demand, because a shader with SV_Depth replaces the depth of every pixel it
    // outputs.
    if (Uses("oDepth")) AddOutput("", "float", "oDepth", "SV_Depth");
  }

  const guest_shader::Microcode& microcode_;
  const std::string_view source_;
  std::set<std::string> names_;
  std::set<std::string> slots_;  // First arguments of the texture fetches.
  std::string definitions_;
  std::vector<std::string> parameters_;
  std::string prologue_;
  std::string epilogue_;
};

}  // namespace

std::string TranslateShader(const guest_shader::Microcode& microcode) {
  return Translator(microcode).Translate();
}

}  // namespace standin

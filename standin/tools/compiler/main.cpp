// Stands in for the HLSL compiler, on top of the system's glslang. It accepts only the command
// lines that the host and the launcher use.
#include <algorithm>
#include <cstring>

#include "standin/tools/compiler/dialect.h"
#include "standin/tools/tool.h"

namespace standin {
namespace {

// Here vertex is false for a pixel shader, the one other stage that ParseCommand() lets through.
struct Command {
  bool vertex;
  std::filesystem::path output;
  std::filesystem::path input;
};

// Builds the full option list for the stage and compares it as a whole, so order and spelling both
// count. A profile other than vs_6_0 is held against ps_6_0 and refused if it differs.
Command ParseCommand(const std::vector<std::string>& arguments) {
  const bool vertex = arguments.size() > 2 && arguments[2] == "vs_6_0";
  std::vector<std::string> options = {"-T",
                                      vertex ? "vs_6_0" : "ps_6_0",
                                      "-HV",
                                      "2021",
                                      "-all-resources-bound",
                                      "-spirv",
                                      "-fvk-use-dx-layout",
                                      "-Wno-ignored-attributes",
                                      "-Qstrip_debug"};
  if (vertex) options.push_back("-fvk-invert-y");
  options.push_back("-Fo");
  // Three more than the options: the program name in front, the output and input paths at the end.
  // A vertex command has 11 options and so 14 arguments, a pixel command 13. Testing the size
  // first keeps std::equal within the arguments.
  if (arguments.size() != options.size() + 3 ||
      !std::equal(options.begin(), options.end(), arguments.begin() + 1)) {
    throw ToolError("dxc: unexpected command line");
  }
  return {vertex, PathArgument(arguments.end()[-2]), PathArgument(arguments.back())};
}

std::vector<uint32_t> RunGlslang(const std::string& hlsl, bool vertex) {
  TemporaryFile input;
  const TemporaryFile output;
  input.Write(hlsl);
  // -Od has to stay: CompleteModule() looks for calls of the placeholder functions, which an
  // optimiser could inline away.
  std::vector<std::string> arguments = {"glslangValidator",
                                        "--quiet",
                                        "-D",
                                        "-V",
                                        "-Od",
                                        "--target-env",
                                        "vulkan1.1",
                                        "-e",
                                        "main",
                                        "-S",
                                        vertex ? "vert" : "frag",
                                        "-o",
                                        output.SystemName(),
                                        input.SystemName()};
  // Takes the place of -fvk-invert-y, which ParseCommand() demands for vertex shaders only.
  if (vertex) arguments.push_back("--invert-y");
  if (RunSystemTool(arguments) != 0) throw ToolError("dxc: the HLSL does not compile");
  const std::string bytes = output.Read();
  // The division drops a trailing partial word. An empty output gives no words, which
  // CompleteModule() rejects.
  std::vector<uint32_t> words(bytes.size() / sizeof(uint32_t));
  std::memcpy(words.data(), bytes.data(), words.size() * sizeof(uint32_t));
  return words;
}

}  // namespace

int ToolMain(const std::vector<std::string>& arguments) {
  const Command command = ParseCommand(arguments);
  const std::string hlsl = ReadInput(command.input);
  // glslang only warns of this, and writes a module without code.
  if (hlsl.find("void main(") == std::string::npos) throw ToolError("dxc: no entry point");
  const std::vector<uint32_t> words =
      CompleteModule(RunGlslang(ToGlslangHlsl(hlsl), command.vertex));
  // Comes last because the steps before it report failure by throwing, which leaves the output
  // file untouched.
  WriteOutput(command.output,
              {reinterpret_cast<const char*>(words.data()), words.size() * sizeof(uint32_t)});
  return 0;
}

}  // namespace standin

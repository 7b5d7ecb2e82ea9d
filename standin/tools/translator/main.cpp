// Stands in for the shader recompiler: a synthetic container in, HLSL out.
#include "standin/tools/tool.h"
#include "standin/tools/translator/translate.h"

// Reads and translates everything before the output is opened, so a failure in those steps leaves
// an existing output file as it was.
int standin::ToolMain(const std::vector<std::string>& arguments) {
  if (arguments.size() != 4) throw ToolError("usage: XenosRecomp CONTAINER HLSL HEADER");
  const std::string container = ReadInput(PathArgument(arguments[1]));
  const std::string header = ReadInput(PathArgument(arguments[3]));
  guest_shader::Microcode microcode;
  if (!guest_shader::ReadContainer(reinterpret_cast<const unsigned char*>(container.data()),
                                   container.size(), microcode)) {
    throw ToolError(arguments[1] + " is not a shader container");
  }
  // The header goes first because the translated code calls functions such as toHostPosition()
  // without defining them.
  WriteOutput(PathArgument(arguments[2]), header + TranslateShader(microcode));
  return 0;
}

/*
 * Turns a TOML file into text maps for cvars and log levels. The root table and the one under
 * log.levels both go through PlainValues. A failed read or parse gives empty maps and a message in
 * `error`.
 */
#include "standin/sdk/src/core/config_file.h"

#include <fmt/core.h>

#include "support/files.h"

// Set before the toml++ header, so that toml::parse returns a result holding a table or an error
// instead of throwing.
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#define TOML_ENABLE_WINDOWS_COMPAT 0
#include <toml++/toml.h>

namespace quor {
namespace {

// Arrays, dates and nested tables match no branch and are left out, so [log] itself yields no
// cvar.
std::map<std::string, std::string> PlainValues(const toml::table& table) {
  std::map<std::string, std::string> values;
  for (const auto& [key, node] : table) {
    const std::string name(key.str());
    if (const auto* text = node.as_string()) values[name] = text->get();
    if (const auto* flag = node.as_boolean()) values[name] = fmt::format("{}", flag->get());
    if (const auto* whole = node.as_integer()) values[name] = fmt::format("{}", whole->get());
    if (const auto* real = node.as_floating_point()) values[name] = fmt::format("{}", real->get());
  }
  return values;
}

}  // namespace

ConfigFile ReadConfigFile(const std::filesystem::path& file) {
  const std::optional<std::string> text = sarn::ReadFileText(file);
  if (!text) return {{}, {}, "it cannot be read"};
  const toml::parse_result parsed = toml::parse(*text);
  if (!parsed) {
    const toml::parse_error& error = parsed.error();
    return {{}, {}, fmt::format("line {}: {}", error.source().begin.line, error.description())};
  }
  const toml::table* levels = parsed["log"]["levels"].as_table();
  return {PlainValues(parsed.table()), PlainValues(levels ? *levels : toml::table()), {}};
}

}  // namespace quor

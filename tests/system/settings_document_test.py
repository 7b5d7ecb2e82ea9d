"""docs/settings.md says what the code does. A failure prints the rows as they should be."""

import re

from harness import ROOT, WINDOWS, Host

DOCUMENT = (ROOT / "docs" / "settings.md").read_text()
PRODUCT = ["android", "launcher", "render_interface", "sdk_app", "src", "support", "win32"]
ABSENT = "—"


def rows(heading):
    """The cells of the rows of all tables under a second-level heading, by the name in the first."""
    section = DOCUMENT.split(f"\n## {heading}\n")[1].split("\n## ")[0]
    found = [[cell.strip() for cell in re.split(r"(?<!\\)\|", line)[1:-1]]
             for line in section.splitlines() if line.startswith("| `")]
    table = {name.strip("`"): cells for name, *cells in found}
    assert len(table) == len(found), "a name is listed twice"
    return table


def escaped(text):
    return re.sub(r"([|<*])", r"\\\1", text)


def registered_cvars(folder, desktop):
    """The type, default and help text of each, as the document shows them."""
    Host(folder, desktop).run(gpu_plugin="cvars")
    fields = [line.split("\t") for line in (folder / "cvars.txt").read_text().splitlines()]
    return {name: [kind, f"`{default}`" if default else "empty", escaped(help_text)]
            for name, kind, default, help_text in fields}


def test_cvars_are_those_of_the_running_host(tmp_path, desktop):
    listed = rows("Cvars")
    documented = {name: [kind, windows if WINDOWS else android, help_text]
                  for name, (kind, windows, android, help_text) in listed.items()}
    registered = registered_cvars(tmp_path, desktop)
    wrong = [f"| `{name}` | {' | '.join(cells)} |"
             for name, cells in registered.items() if documented.get(name) != cells]
    wrong += [f"{name} is not registered" for name, cells in documented.items()
              if name not in registered and cells[1] != ABSENT]
    assert not wrong, "with this host's default alone:\n" + "\n".join(wrong)
    assert not [name for name, cells in listed.items() if cells[1:3] == [ABSENT, ABSENT]]


def test_sources_read_the_listed_variables_and_command_files():
    code = "".join(file.read_text() for folder in PRODUCT for file in (ROOT / folder).rglob("*")
                   if file.suffix in (".cpp", ".h"))
    variables = re.findall(r'(?:EnvironmentValue|EnvironmentHas|getenv)\(\s*"(\w+)"', code)
    variables += re.findall(r'"(SARN_[A-Z0-9_]+)"', code)
    assert set(rows("Environment variables")) == set(variables)

    commands = (ROOT / "src/native/renderer/command_files.cpp").read_text()
    assert set(rows("Command files")) == set(re.findall(r'constexpr .* k\w+ = "(\w+)"', commands))

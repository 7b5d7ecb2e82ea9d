"""The Windows builds of the tools, which reach Linux programs through Wine."""

import os
import pathlib
import shutil
import subprocess

from harness import BIN, wait_for, windows_path


def install(folder, name):
    folder.mkdir(exist_ok=True)
    return shutil.copy(BIN / "tools" / "forwarder.exe", folder / name)


def run(desktop, folder, *command):
    with open(folder / "log", "wb") as log:
        code = desktop.start(["wine", *command], cwd=folder, stdout=log, stderr=log).wait()
    return code, (folder / "log").read_text()


def test_forwarder_compiles_and_links(desktop, tmp_path):
    root = tmp_path / "a földer"
    compiler, linker = install(root, "clang++.exe"), install(root, "lld-link.exe")
    (root / "include").mkdir()
    (root / "include" / "value.h").write_text("#define VALUE 7\n")
    (root / "good.cpp").write_text('#include <value.h>\nextern "C" int seven() { return VALUE; }\n')
    (root / "bad.cpp").write_text("int broken = undeclared;\n")
    (root / "list.rsp").write_bytes(f'"{windows_path(root / "good.obj")}"\r\n/export:seven\r\n'.encode())

    code, log = run(desktop, root, compiler, "--target=x86_64-pc-windows-msvc",
                    "-I" + windows_path(root / "include"), "-c", ".\\good.cpp",
                    "-o", windows_path(root / "good.obj"))
    assert code == 0, log
    code, log = run(desktop, root, linker, "/dll", "/noentry", "/nodefaultlib",
                    "/out:" + windows_path(root / "good.dll"), "@" + windows_path(root / "list.rsp"))
    assert code == 0, log
    assert b"seven" in (root / "good.dll").read_bytes()

    code, log = run(desktop, root, compiler, "-isystem", windows_path(root / "not" / "there"),
                    "-c", windows_path(root / "bad.cpp"))
    assert code == 1 and "undeclared identifier" in log


def test_ending_the_forwarder_ends_the_tool(desktop, tmp_path):
    tool = tmp_path / "hang-19"
    tool.write_text("#!/bin/sh\necho $$ >pid.new; mv pid.new pid; exec sleep 1000\n")
    tool.chmod(0o755)
    desktop.start(["wine", install(tmp_path, "hang.exe")], cwd=tmp_path,
                  env={"PATH": f"{tmp_path}:{os.environ['PATH']}"})
    wait_for((tmp_path / "pid").exists, "the tool")
    command_line = pathlib.Path("/proc", (tmp_path / "pid").read_text().strip(), "cmdline")

    assert run(desktop, tmp_path, "taskkill", "/f", "/im", "hang.exe")[0] == 0
    wait_for(lambda: not subprocess.run(["cat", command_line], capture_output=True).stdout,
             "the tool to end")

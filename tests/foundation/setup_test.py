"""A download that fails or has been tampered with must stop `./dev setup` and leave no cache."""

import pathlib
import shutil
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


@pytest.mark.parametrize("download, message", [
    ("echo 'E: no route'; return 1", "E: no route"),
    ("echo tampered >$1/$(awk '!/^#/ { print $3; exit }' $SOURCE_LIST)", "has the wrong SHA-256"),
])
def test_bad_download_leaves_no_cache(tmp_path, download, message):
    script = f"""
        ROOT='{ROOT}' SARN_CACHE='{tmp_path}'
        say() {{ :; }}
        die() {{ echo "$*"; exit 1; }}
        source "$ROOT/cmake/scripts/setup.sh"
        download_sources() {{ {download}; }}
        prepare_dependencies"""
    result = subprocess.run(["bash", "-euc", script], capture_output=True, text=True)
    assert result.returncode == 1
    assert message in result.stdout
    assert list(tmp_path.glob("dependencies-*/*")) == []


def test_without_root_or_sudo_it_says_what_it_needs(tmp_path):
    tools = tmp_path / "bin"
    tools.mkdir()
    for tool in ("dpkg-query", "sort", "comm", "sed"):
        (tools / tool).symlink_to(shutil.which(tool))
    script = f"""
        ROOT='{ROOT}' SARN_CACHE='{tmp_path}' PACKAGES=(no-such-package)
        say() {{ :; }}
        die() {{ echo "$*"; exit 1; }}
        id() {{ echo 1000; }}
        source "$ROOT/cmake/scripts/setup.sh"
        PATH='{tools}'
        install_packages"""
    result = subprocess.run(["bash", "-euc", script], capture_output=True, text=True)
    assert (result.returncode, result.stdout + result.stderr) == (
        1, "installing packages needs root: run ./dev as root, or as a user who may use sudo\n")

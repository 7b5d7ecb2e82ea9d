"""The patches and the diagnostics that sit on the game's own functions, in the real host."""

import csv
import re

from harness import WINDOWS, Host


def test_releases_a_stalled_cutscene_despite_a_wild_stream(tmp_path, desktop):
    host = Host(tmp_path, desktop, "cutscene", frames=15, wild=1)
    assert host.run(sarn_native="off", log_level="debug") == 0
    assert re.search(r"(?s)\[cuts\] stream\(s\) 3 33554432 finished but never released.*"
                     "cutscene released frame=10 registers=kept", host.log())


def test_reports_probed_calls(tmp_path, desktop):
    host = Host(tmp_path, desktop, "probes")
    host.start(sarn_native="off", sarn_fps_limit=20, sarn_d3d_probe=True)
    report = host.logs / "d3d_probe.csv"
    line_end = "\r\n" if WINDOWS else "\n"
    whole = host.wait_for(lambda: report.exists() and re.fullmatch(
        rf"(?s)(.*){line_end}# frames=(\d+){line_end}", report.read_bytes().decode()), "the report")
    host.process.kill()

    rows = {row["addr"]: row for row in csv.DictReader(whole[1].split(line_end))}
    first, second = rows["837F0270"], rows["83800000"]
    assert first["calls"] == second["calls"] == whole[2] and first["per_frame"] == "1.00"
    assert [first[name] for name in ("callers", "r3", "r5", "r8", "f1", "shader_args")] == [
        "82020000 ", "00000001", "90000000", "00000006", "0.5", "2"]
    assert second["callers"] == "82020010 82020020 82020030 82020040 "
    assert second["shader_args"] == "0"


def test_writes_no_report_while_the_probes_are_off(tmp_path, desktop):
    host = Host(tmp_path, desktop, "probes")
    host.start(sarn_native="off", sarn_fps_limit=20, sarn_native_stats=True)
    # A report would be due ten seconds after the first frame; the statistics count the seconds.
    host.wait_for(lambda: host.log().count("[native] fps=") >= 13, "thirteen seconds of frames")
    host.process.kill()
    assert not (host.logs / "d3d_probe.csv").exists()


def test_logs_waits_and_frame_statistics(tmp_path, desktop):
    host = Host(tmp_path, desktop, "waits")
    host.start(sarn_native="off", sarn_fps_limit=20, sarn_wait_profile=True, sarn_native_stats=True)
    for line in (r"\[native\] fps=[\d.]+ avg=[\d.]+ms max=[\d.]+ms swap=.* drawidx=0 .* vb=0",
                 r"\[waits\] .+ \(\d+\) waits [\d.]+% of the time \| 837972B8 from 82030000: ",
                 r"\[waits\] semaphore \w{8} waited by .+; released by \| Main XThread from 82030100 x"):
        host.wait_for(lambda: re.search(line, host.log()), line)
    host.process.kill()

#!/usr/bin/python3
"""Processor time an open editor costs: a host session of 10 s (48000 Hz,
480-frame blocks, effEditIdle 30 times a second) with the editor open, minus
the same session without it, as a share of one core. Informational only.

    bench/editor_cost.py WINRUN VSTHOST.exe PLUGIN.dll [ROUNDS]
    bench/editor_cost.py --native VSTHOST PLUGIN.so [ROUNDS]

With --native the test host and the Linux plug-in run natively, and only
the X server of the benchmark's display serves them.

Everything runs in a Wine prefix and an X display of the benchmark's own
(VELMARCH_HOME, VELMARCH_DISPLAY below), so the other programs on a shared
machine do not count. The time counted is the host's process (user and
system, from the rusage of waited-for children) plus the change, over the
session, in the times of every process that serves it: the X server of the
display, the Wine server and Wine's helper processes of the prefix. Sessions
with and without the editor take turns; the figure is the median of the
differences of each pair. One JSON line on standard output.
"""
import json
import os
import resource
import statistics
import subprocess
import sys
import time

HOME = os.environ.get("VELMARCH_BENCH_HOME", "/var/tmp/velmarch-bench")
DISPLAY = os.environ.get("VELMARCH_BENCH_DISPLAY", "97")
SECONDS = 10.0
TICK = os.sysconf("SC_CLK_TCK")


def serving_processes():
    """pid -> processor seconds of the display's X server and of the
    processes running in the benchmark's prefix."""
    prefix = os.path.join(HOME, "wine64").encode()
    found = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmdline = f.read()
            ours = b"Xvfb" in cmdline and b":" + DISPLAY.encode() + b"\0" in cmdline + b"\0"
            if not ours:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    ours = b"WINEPREFIX=" + prefix + b"\0" in f.read()
            if not ours:
                continue
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            found[pid] = (int(fields[11]) + int(fields[12])) / TICK
        except (OSError, IndexError, ValueError):
            continue
    return found


def session(winrun, host, plugin, headless):
    runner = [winrun, "64"] if winrun else []
    args = runner + [host, plugin, "--session", "--duration", str(int(SECONDS)),
            "--sample-rate", "48000", "--block-size", "480", "--idle-rate", "30",
            "--test-sample", "none", "--png", os.path.join(HOME, "bench-session.png")]
    if headless:
        args.append("--headless")
    before = serving_processes()
    children = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    wall = time.monotonic() - start
    after_children = resource.getrusage(resource.RUSAGE_CHILDREN)
    after = serving_processes()
    own = (after_children.ru_utime - children.ru_utime) + (after_children.ru_stime - children.ru_stime)
    serving = sum(t - before.get(pid, 0.0) for pid, t in after.items())
    return own, serving, wall


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    winrun, host, plugin = sys.argv[1:4]
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    os.environ["VELMARCH_HOME"] = HOME
    os.makedirs(HOME, exist_ok=True)
    if winrun == "--native":
        return measure_native(host, plugin, rounds)
    os.environ["VELMARCH_DISPLAY"] = DISPLAY
    os.environ.pop("DISPLAY", None)
    # The prefix, the X server and a Wine server that stays for the whole
    # measurement (a server that starts or stops within one session would
    # count its start-up there).
    subprocess.run([winrun, "64", "cmd", "/c", "exit"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    env = dict(os.environ, WINEPREFIX=os.path.join(HOME, "wine64"))
    subprocess.run(["/usr/lib/wine/wineserver", "-p"], env=env, check=False)
    try:
        pairs = measure_pairs(winrun, host, plugin, rounds)
    finally:
        subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=env, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    report(pairs, rounds, "win64")
    return 0


def measure_pairs(winrun, host, plugin, rounds):
    pairs = []
    for _ in range(rounds):
        open_own, open_serving, open_wall = session(winrun, host, plugin, False)
        head_own, head_serving, head_wall = session(winrun, host, plugin, True)
        pairs.append({
            "open_own": open_own, "open_serving": open_serving, "open_wall": open_wall,
            "headless_own": head_own, "headless_serving": head_serving,
            "headless_wall": head_wall,
            "share": ((open_own + open_serving) - (head_own + head_serving)) / SECONDS,
            "own_share": (open_own - head_own) / SECONDS,
            "serving_share": (open_serving - head_serving) / SECONDS,
        })
    return pairs


def measure_native(host, plugin, rounds):
    # An X server of the benchmark's own, for the whole measurement.
    xvfb = subprocess.Popen(["Xvfb", ":" + DISPLAY, "-screen", "0", "1024x768x24", "-nolisten",
                             "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            if os.path.exists("/tmp/.X11-unix/X" + DISPLAY):
                break
            time.sleep(0.1)
        os.environ["DISPLAY"] = ":" + DISPLAY
        pairs = measure_pairs(None, host, plugin, rounds)
    finally:
        xvfb.terminate()
        xvfb.wait()
    report(pairs, rounds, "linux")
    return 0


def report(pairs, rounds, where):
    def med(key):
        return statistics.median(p[key] for p in pairs)

    print(json.dumps({
        "figure": "editor_cost", "where": where, "seconds": SECONDS, "rounds": rounds,
        "share": med("share"), "own_share": med("own_share"),
        "serving_share": med("serving_share"),
        "shares": [round(p["share"], 4) for p in pairs],
        "open_cpu_s": med("open_own") + med("open_serving"),
        "headless_cpu_s": med("headless_own") + med("headless_serving"),
    }))


if __name__ == "__main__":
    sys.exit(main())

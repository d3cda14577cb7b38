"""Turns the benchmark programs' JSON lines (standard input) into one table
on standard output and one JSON file (the path given). Used by scripts/bench.

Targets are reported, never enforced: under Wine at most 0.5 us per frame
and 1.25 x the baseline, natively 1.05 x the baseline, a display pass (and
the same screen through the toolkit) at most 1 ms under Wine, an open editor
at most 3 % of a core more than the same session without it."""
import json
import os
import sys

lines = [json.loads(l) for l in sys.stdin if l.strip().startswith("{")]
process = [l for l in lines if l["figure"] == "process"]
scans = [l for l in lines if l["figure"] == "scan"]
grind = [l for l in lines if l["figure"] == "callgrind"]
display = next((l for l in lines if l["figure"] == "display"), None)
editor_cost = [l for l in lines if l["figure"] == "editor_cost"]


def per_unit(what, precision=None, frames=None):
    for g in grind:
        if g["what"] == what and g.get("precision") == precision and g.get("frames") == frames:
            return g["instructions"] / g["units"] if g["units"] else None
    return None


def target(row):
    if row["where"] == "native":
        return "met" if row["ratio"] <= 1.05 else "missed (1.05 x)"
    ok = row["plugin_ns"] <= 500 and row["ratio"] <= 1.25
    return "met" if ok else "missed (0.5 us, 1.25 x)"


def fmt(v, digits=1):
    return "-" if v is None else f"{v:,.{digits}f}"


out = []
out.append(f"Date: {os.environ.get('BENCH_DATE', '?')}  ")
out.append(f"Machine: {os.environ.get('BENCH_MACHINE', '?')}  ")
out.append(f"Load average at the start: {os.environ.get('BENCH_LOAD', '?')}")
out.append("")
out.append("Audio path, ns per stereo frame (medians of interleaved runs; "
           "instructions from callgrind, native only)")
out.append("")
out.append("| where | precision | frames | plug-in | baseline | copy | plug-in / baseline "
           "| instr/frame plug-in | instr/frame baseline | target |")
out.append("|---|---|---:|---:|---:|---:|---:|---:|---:|---|")
for r in process:
    r["instructions_per_frame"] = per_unit("plugin", r["precision"], r["frames"]) \
        if r["where"] == "native" else None
    r["baseline_instructions_per_frame"] = per_unit("baseline", r["precision"], r["frames"]) \
        if r["where"] == "native" else None
    r["target"] = target(r)
    out.append(f"| {r['where']} | {r['precision']} | {r['frames']} | {fmt(r['plugin_ns'])} "
               f"| {fmt(r['baseline_ns'])} | {fmt(r['copy_ns'], 2)} | {r['ratio']:.3f} "
               f"| {fmt(r['instructions_per_frame'])} "
               f"| {fmt(r['baseline_instructions_per_frame'])} | {r['target']} |")
out.append("")
out.append("A scanning host's round (entry point, effOpen, names, parameter names and "
           "displays, effClose)")
out.append("")
out.append("| where | instances/s | us/instance | instr/instance | heap bytes an open instance holds |")
out.append("|---|---:|---:|---:|---:|")
for s in scans:
    s["instructions_per_instance"] = per_unit("scan") if s["where"] == "native" else None
    out.append(f"| {s['where']} | {fmt(s['instances_per_s'], 0)} | {fmt(s['us_per_instance'], 2)} "
               f"| {fmt(s['instructions_per_instance'], 0)} "
               f"| {fmt(s['heap_bytes_per_instance'], 0)} |")
if display:
    out.append("")
    out.append("Display pass of the 340 x 340 screen under Wine, ms per pass: through the "
               "toolkit and the effect's display section on the editor's back buffer (with "
               "the text cache), beside the same without the cache, on an offscreen image, "
               "and as direct GDI+ calls; the copy of the whole image to a window and the "
               "search for what changed")
    out.append("")
    out.append("| toolkit | display pass | pass without cache | pass offscreen | toolkit offscreen "
               "| direct GDI+ | copy to window | find changes | target |")
    out.append("|---:|---:|---:|---:|---:|---:|---:|---:|---|")
    has_pass = isinstance(display.get("pass_ms"), (int, float))

    def ms(key):
        v = display.get(key)
        return format(v, ".3f") if isinstance(v, (int, float)) else str(v or "-")
    worst = max(display["toolkit_ms"], display["pass_ms"] if has_pass else 0)
    display["target"] = "met" if worst <= 1.0 else "missed (1 ms)"
    out.append(f"| {ms('toolkit_ms')} | {ms('pass_ms')} | {ms('pass_uncached_ms')} "
               f"| {ms('pass_offscreen_ms')} | {ms('toolkit_offscreen_ms')} | {ms('direct_ms')} "
               f"| {ms('copy_ms')} | {ms('compare_ms')} | {display['target']} |")
for c in editor_cost:
    out.append("")
    out.append(f"The open editor's cost under {c['where']}: processor time of a {c['seconds']:.0f}-s "
               "session (48000 Hz, 480-frame blocks, effEditIdle 30/s) with the editor open "
               "minus the same session without it, host process plus X server and Wine server, "
               f"share of one core (median of {c['rounds']} pairs)")
    out.append("")
    out.append("| share | host process | X and Wine servers | pairs | target |")
    out.append("|---:|---:|---:|---|---|")
    c["target"] = "met" if c["share"] <= 0.03 else "missed (3 %)"
    pairs = ", ".join(f"{100 * v:.1f} %" for v in c["shares"])
    out.append(f"| {100 * c['share']:.1f} % | {100 * c['own_share']:.1f} % "
               f"| {100 * c['serving_share']:.1f} % | {pairs} | {c['target']} |")
print("\n".join(out))

with open(sys.argv[1], "w") as f:
    json.dump({"date": os.environ.get("BENCH_DATE"), "machine": os.environ.get("BENCH_MACHINE"),
               "load": os.environ.get("BENCH_LOAD"), "process": process, "scan": scans,
               "callgrind": grind, "display": display, "editor_cost": editor_cost}, f, indent=1)
    f.write("\n")

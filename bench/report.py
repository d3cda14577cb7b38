"""Turns the benchmark programs' JSON lines (standard input) into one table
on standard output and one JSON file (the path given). Used by scripts/bench.

Targets are reported, never enforced: under Wine at most 0.5 us per frame
and 1.25 x the baseline, natively 1.05 x the baseline, a display pass at
most 1.3 x the direct GDI+ calls."""
import json
import os
import sys

lines = [json.loads(l) for l in sys.stdin if l.strip().startswith("{")]
process = [l for l in lines if l["figure"] == "process"]
scans = [l for l in lines if l["figure"] == "scan"]
grind = [l for l in lines if l["figure"] == "callgrind"]
display = next((l for l in lines if l["figure"] == "display"), None)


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
    out.append("Display pass into a 340 x 340 offscreen under Wine, ms per pass")
    out.append("")
    out.append("| direct GDI+ | toolkit offscreen | toolkit / direct | display pass | pass / direct | target |")
    out.append("|---:|---:|---:|---:|---:|---|")
    has_pass = isinstance(display.get("pass_ms"), (int, float))
    display["target"] = ("met" if display["pass_ratio"] <= 1.3 else "missed (1.3 x)") \
        if has_pass else "no display section yet"
    out.append(f"| {display['direct_ms']:.2f} | {display['toolkit_ms']:.2f} "
               f"| {display['toolkit_ratio']:.3f} "
               f"| {display['pass_ms'] if not has_pass else format(display['pass_ms'], '.2f')} "
               f"| {format(display['pass_ratio'], '.3f') if has_pass else '-'} | {display['target']} |")
print("\n".join(out))

with open(sys.argv[1], "w") as f:
    json.dump({"date": os.environ.get("BENCH_DATE"), "machine": os.environ.get("BENCH_MACHINE"),
               "load": os.environ.get("BENCH_LOAD"), "process": process, "scan": scans,
               "callgrind": grind, "display": display}, f, indent=1)
    f.write("\n")

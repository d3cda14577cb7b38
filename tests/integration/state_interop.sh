#!/bin/bash
# velmarch.so and the x64 DLL keep the same state: each saves its chunk after
# the same parameters are set, the chunks are byte for byte the same, each
# restores the other's chunk and then shows the parameters (values, names,
# display texts) the other had saved, and both show a host the same record,
# texts and answers. The DLL runs in the Windows test host under Wine.
#   tests/integration/state_interop.sh NATIVE_VSTHOST VELMARCH.so WIN64_VSTHOST.exe OUTPUT.dll
# Exits 77 (skipped) when the Windows build is not there.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ $# = 4 ] || { echo "usage: state_interop.sh NATIVE_VSTHOST SO WIN64_VSTHOST DLL" >&2; exit 2; }
host=$1 so=$2 winhost=$3 dll=$4
for f in "$winhost" "$dll"; do
    [ -f "$f" ] || { echo "state_interop: SKIPPED: no $f (build the win64 preset)" >&2; exit 77; }
done
winrun=$here/../../scripts/winrun
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The ends of the range, a value single precision cannot hold and values it
# holds exactly.
settings=(--set 0=0.12346 --set 1=1 --set 2=0 --set 3=0.333333343 --set 4=0.0625
          --set 5=0.99999 --set 6=0.5)
failed=0
fail() { echo "state_interop: FAILED: $*" >&2; failed=1; }
# Windows programs write CR LF; the lines compared are the parameter lines.
params() { tr -d '\r' <"$1" | grep '^param '; }
run_so() { "$host" "$so" "$@"; }
run_dll() { "$winrun" 64 "$winhost" "$dll" "$@"; }

run_dll "${settings[@]}" --save-state "$work/dll.chunk" >"$work/dll-save.txt" ||
    fail "the DLL saved no state: $(tr -d '\r' <"$work/dll-save.txt")"
run_so "${settings[@]}" --save-state "$work/so.chunk" >"$work/so-save.txt" ||
    fail "velmarch.so saved no state: $(cat "$work/so-save.txt")"
echo "DLL:  $(tr -d '\r' <"$work/dll-save.txt" | sed -n 2p)"
echo ".so:  $(sed -n 2p "$work/so-save.txt")"
if ! cmp "$work/dll.chunk" "$work/so.chunk"; then
    fail "the two chunks differ"
    cmp -l "$work/dll.chunk" "$work/so.chunk" | head -10 >&2
fi
diff <(params "$work/dll-save.txt") <(params "$work/so-save.txt") >&2 ||
    fail "the same settings show other parameters in the two"

# Restoring runs the effect's sections (the slider section counts in "20"),
# so a restore shows what the same restore shows in the other build, not
# what was saved.
run_so --load-state "$work/dll.chunk" >"$work/so-load-dll.txt" ||
    fail "velmarch.so refused the DLL's chunk: $(cat "$work/so-load-dll.txt")"
run_dll --load-state "$work/dll.chunk" >"$work/dll-load-dll.txt" ||
    fail "the DLL refused its own chunk: $(tr -d '\r' <"$work/dll-load-dll.txt")"
run_dll --load-state "$work/so.chunk" >"$work/dll-load-so.txt" ||
    fail "the DLL refused velmarch.so's chunk: $(tr -d '\r' <"$work/dll-load-so.txt")"
run_so --load-state "$work/so.chunk" >"$work/so-load-so.txt" ||
    fail "velmarch.so refused its own chunk: $(cat "$work/so-load-so.txt")"
echo ".so:  $(sed -n 2p "$work/so-load-dll.txt")"
echo "DLL:  $(tr -d '\r' <"$work/dll-load-so.txt" | sed -n 2p)"
params "$work/so-load-dll.txt"
diff <(params "$work/dll-load-dll.txt") <(params "$work/so-load-dll.txt") >&2 ||
    fail "the DLL's chunk restores into other parameters in velmarch.so than in the DLL"
diff <(params "$work/so-load-so.txt") <(params "$work/dll-load-so.txt") >&2 ||
    fail "velmarch.so's chunk restores into other parameters in the DLL than in velmarch.so"
# A restore that did nothing would show the defaults; the saved values
# (all but the counter "20") must be back.
diff <(params "$work/dll-save.txt" | tail -n +2) <(params "$work/so-load-dll.txt" | tail -n +2) >&2 ||
    fail "velmarch.so does not show the saved parameters after restoring the DLL's chunk"

# Everything else a host sees: the record, flags, texts and answers. Until
# the Linux editor is part of the build, velmarch.so announces none; that
# one flag (also part of the answer to "receiveVstMidiEvent") is then left
# out of the comparison.
run_dll >"$work/dll-report.txt"
run_so >"$work/so-report.txt"
report() { tr -d '\r' <"$1" | grep -v '^plug-in: '; }
if ! grep -q 'HasEditor' "$work/so-report.txt" && grep -q 'HasEditor' "$work/dll-report.txt"; then
    echo "velmarch.so has no editor in this build: flags compared without effFlagsHasEditor"
    report() {
        tr -d '\r' <"$1" | grep -v '^plug-in: ' |
            sed -E 's/^flags: [0-9]+ \((HasEditor ?)?/flags: (/' |
            awk '/^canDo receiveVstMidiEvent: [0-9]+$/ { $3 = $3 - $3 % 2 } { print }'
    }
fi
diff <(report "$work/dll-report.txt") <(report "$work/so-report.txt") >&2 ||
    fail "a host sees other records, texts or answers in the two"

[ $failed = 0 ] && echo "state_interop: the same state, parameters and texts in both"
exit $failed

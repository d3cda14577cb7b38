#!/bin/bash
# velmarch.so in a host nobody here wrote: Debian's Ardour 7. Installs the
# ardour package when it is missing (a test tool, never a build dependency),
# lets Ardour's own VST scanner index the plug-in, then plays it for a few
# seconds in Ardour's headless Lua session tool on the "None (Dummy)" audio
# backend and reads its counters back through Ardour (ardour_play.lua): each
# second's blocks and frames must be what the backend ran in that second.
# Then Ardour saves the session, with the plug-in's state chunk, and loads it
# again: the parameters set before must come back.
#   tests/integration/ardour_test.sh [PLUGIN.so] [SECONDS]
# Exits 0 when they are, 1 when not, and 77 (skipped, with the reason) when
# Ardour cannot be installed here.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
plugin=${1:-$here/../../build/linux/velmarch.so}
seconds=${2:-6}
skip() { echo "ardour_test: SKIPPED: $*" >&2; exit 77; }

[ -f "$plugin" ] || { echo "ardour_test: no plug-in at $plugin (scripts/build linux)" >&2; exit 1; }

if ! command -v ardour7-lua >/dev/null; then
    [ "$(id -u)" = 0 ] || skip "Ardour is not installed and installing it needs root"
    command -v apt-get >/dev/null || skip "Ardour is not installed and there is no apt-get"
    echo "ardour_test: installing Debian's ardour package" >&2
    # Another install may hold the lock; wait for it rather than fail.
    for _ in $(seq 120); do
        pgrep -x apt-get >/dev/null || pgrep -x dpkg >/dev/null || break
        sleep 5
    done
    log=$(mktemp)
    if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ardour \
            >"$log" 2>&1; then
        tail -5 "$log" >&2
        rm -f "$log"
        skip "apt-get could not install ardour"
    fi
    rm -f "$log"
    command -v ardour7-lua >/dev/null || skip "the ardour package brought no ardour7-lua"
fi
scanner=$(ls /usr/lib/ardour*/ardour-vst-scanner 2>/dev/null | head -1)
[ -n "$scanner" ] || skip "the ardour package has no ardour-vst-scanner"

# A home of its own: Ardour keeps its configuration, scan cache and scan log
# there, and the user's own stay untouched.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/vst" "$work/run"
cp "$plugin" "$work/vst/velmarch.so"
# Ardour trusts a scan only when its cache is newer than the file scanned;
# a copy made this second would tie with the cache made right after.
touch -d "-1 minute" "$work/vst/velmarch.so"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
export LXVST_PATH=$work/vst
unset DISPLAY

echo "== Ardour's scanner: $scanner $work/vst/velmarch.so" >&2
scan=$(LD_LIBRARY_PATH=$(dirname "$scanner") timeout 60 "$scanner" -f -v "$work/vst/velmarch.so" 2>&1)
status=$?
echo "$scan"
if [ $status != 0 ] || ! grep -q 'id="6248"' <<<"$scan"; then
    echo "ardour_test: FAILED: Ardour's scanner did not index the plug-in (status $status)" >&2
    exit 1
fi

echo "== ardour7-lua $here/ardour_play.lua (None (Dummy) backend, $seconds s)" >&2
out=$(timeout $((seconds + 120)) ardour7-lua "$here/ardour_play.lua" "$work/run" "$seconds" 2>&1)
status=$?
grep -E '^ardour:' <<<"$out"
complete=0
grep -q 'each counted as the backend ran them' <<<"$out" &&
    grep -q 'the state came back' <<<"$out" && complete=1
# The tool is ended from the script with the session and its engine still
# running (closing a reloaded session does not return), so its own exit can
# fall over after the run is complete: that is said, not judged. Anything
# short of a complete run fails.
if [ $complete = 1 ] && [ $status -ge 128 ] && [ $status != 124 ]; then
    echo "ardour_test: note: Ardour's Lua tool ended with status $status after the run was complete" >&2
elif [ $status != 0 ] || [ $complete != 1 ]; then
    grep -vE '^ardour:' <<<"$out" | tail -20 >&2
    echo "ardour_test: FAILED (status $status)" >&2
    exit 1
fi
echo "ardour_test: passed" >&2

#!/bin/sh
# What `make run` starts: the workbench with the test meter on loopback.
#   run-demo.sh BUILD-FOLDER HOME-FOLDER
# HOME-FOLDER is the workbench's program folder for this run (its settings
# file and meter tree; ULVET_DLMS_HOME points at it) and its current folder
# (language and device files). On a first run (no meters/meters.xml there)
# it gets the demo tree of data/demo; an existing tree is never touched.
# The test meter listens on 127.0.0.1:4059, where the demo meters look for
# it, while the workbench runs, and is stopped when the workbench exits.
set -eu
build=$(cd "$1" && pwd)
mkdir -p "$2"
home=$(cd "$2" && pwd)
data=$(cd "$(dirname "$0")" && pwd)

if [ ! -e "$home/meters/meters.xml" ]; then
    mkdir -p "$home/meters"
    chmod 700 "$home/meters"
    for f in "$data"/demo/meters/*.xml; do
        dest="$home/meters/$(basename "$f")"
        [ -e "$dest" ] || install -m 600 "$f" "$dest"
    done
    echo "ulvet-dlms: first run, the demo tree is in $home/meters"
fi

"$build/tools/meter_sim/meter_sim" --tcp 127.0.0.1:4059 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT INT TERM
cd "$home"
ULVET_DLMS_HOME="$home" "$build/app/ulvet-dlms"

#!/usr/bin/env bash
# Builds GRBL 1.1h's firmware for this computer (grbl_sim) and its G-code
# parser (gvalidate) from the GRBL folder's sources, as that folder's
# build.sh does, with these changes: GRBL's main program and its
# interrupts take turns on "the processor", and the simulator reads its
# port's bytes one at a time (nv_grbl_one_processor.c beside this script),
# so the simulator keeps GRBL's one-core promises on any number of
# processors without being pinned to one; and it starts reading its port
# sooner (below).
#   build-grbl.sh GRBL_FOLDER OUT  ->  OUT/grbl_sim, OUT/gvalidate
# The GRBL folder stays untouched (it may be read-only): the build happens in
# a copy inside OUT.
set -euo pipefail
grbl=${1:?usage: build-grbl.sh GRBL_FOLDER OUT}
out=${2:?usage: build-grbl.sh GRBL_FOLDER OUT}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"; out=$(cd "$out" && pwd)
work="$out/.grbl-build"
rm -rf "$work"; mkdir -p "$work"
cp -r "$grbl/src/." "$work/"; chmod -R u+w "$work"
sim="$work/grbl/grbl-sim"
cp "$here/nv_grbl_one_processor.c" "$sim/"
# The simulator reads its port after a simulated 10 ms in place of a whole
# second: GRBL starts in far less, and the second is a few processor-seconds
# of ticks that every start of a test's simulator would pay.
sed -i 's|uint64_t next_byte_tick = F_CPU; *//wait 1 sec before reading IO\.|uint64_t next_byte_tick = F_CPU / 100;|' \
  "$sim/simulator.c"
grep -q 'next_byte_tick = F_CPU / 100;' "$sim/simulator.c" ||
  { echo "build-grbl.sh: simulator.c does not start its port as expected" >&2; exit 1; }
# The sources predate GCC 10's -fno-common default; serial make: the
# Makefile's clean and build race under -j. The turns' own file is built
# without the hooks' instrumentation; GRBL and the simulator with it, except
# for the simulator's functions of every tick, which touch nothing of GRBL's
# main program (the tick count, the timers) or only look (the planner's
# current block for the step trace).
flags="-O2 -fcommon -w"
hot="simulate_hardware,timer_interrupts,grbl_per_tick,print_steps,plan_get_current_block"
{
  make -s -C "$sim" FLAGS="$flags" nv_grbl_one_processor.o &&
  make -s -C "$sim" FLAGS="$flags -finstrument-functions -finstrument-functions-exclude-function-list=$hot" \
    LINUX_LIBRARIES="-lrt -pthread nv_grbl_one_processor.o" main gvalidate
} >"$work/build.log" 2>&1 || { tail -n 20 "$work/build.log" >&2; exit 1; }
cp "$sim/grbl_sim.exe" "$out/grbl_sim"
cp "$sim/gvalidate.exe" "$out/gvalidate"
echo "built $out/grbl_sim and $out/gvalidate (GRBL 1.1h, its interrupts taking turns with its main program)"

#!/usr/bin/env bash
# Builds GRBL 1.1h's firmware for this computer (grbl_sim) and its G-code
# parser (gvalidate) from the GRBL folder's sources, as that folder's
# build.sh does, with these changes: GRBL's main program and its
# interrupts take turns on "the processor", and the simulator reads its
# port's bytes one at a time (nv_grbl_one_processor.c beside this script),
# so the simulator keeps GRBL's one-core promises on any number of
# processors without being pinned to one; its serial line carries bytes at
# the board's rate and its receive buffer holds what the board's does; and
# it starts reading its port sooner (below).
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
# The serial line at the board's pace. The simulator took a byte in and
# sent its whole send buffer out every 2 x (UBRR0 + 1) x 2 ticks, 66 ticks
# at GRBL's 115200 baud: 242,000 bytes a second each way, 21 times a real
# line's, so no job ever waited for its lines there. A byte of the line is
# 10 bits (start, 8 data, stop) at GRBL's BAUD_RATE: 1389 ticks of its
# 16 MHz clock, 11,520 bytes a second; one byte in and one out per byte time.
sed -i 's|sim.baud_ticks = 2\*((UBRR0H<<8)+UBRR0L)+1;|sim.baud_ticks = (10LL * F_CPU + BAUD_RATE / 2) / BAUD_RATE;|' \
  "$sim/simulator.c"
sed -i '/if (UCSR0A & (1<<U2X0)) { sim.baud_ticks\*=2; }/d' "$sim/simulator.c"
sed -i 's|while (UCSR0B & (1<<UDRIE0)){|if (UCSR0B \& (1<<UDRIE0)){|' "$sim/serial.c"
# GRBL's receive buffer is a ring of RX_BUFFER_SIZE + 1 bytes (128 held);
# the simulator wrapped its index at RX_BUFFER_SIZE to see whether a byte
# fits, so at the wrap it held a byte back on the line with a free place,
# or took one the full buffer then dropped.
sed -i 's|if (head==RX_BUFFER_SIZE) { head = 0; }|if (head==RX_BUFFER_SIZE+1) { head = 0; }|' "$sim/serial.c"
grep -q 'sim.baud_ticks = (10LL \* F_CPU' "$sim/simulator.c" && ! grep -q 'U2X0' "$sim/simulator.c" &&
  grep -q 'if (UCSR0B & (1<<UDRIE0)){' "$sim/serial.c" && grep -q 'head==RX_BUFFER_SIZE+1' "$sim/serial.c" ||
  { echo "build-grbl.sh: the simulator's serial port is not as expected" >&2; exit 1; }
# The sources predate GCC 10's -fno-common default; serial make: the
# Makefile's clean and build race under -j. The turns' own file is built
# without the hooks' instrumentation; GRBL and the simulator with it, except
# for the simulator's functions of every tick, which touch nothing of GRBL's
# main program (the tick count, the timers) or only look (the planner's
# current block for the step trace), and for cli and sei: GRBL turns its
# interrupts off with cli() around a change it shares with them, and a turn
# at cli's own return handed the processor over with interrupts off, so the
# stepper's interrupt missed its times for the hardware's whole turn (the
# head ran a tenth slower than its feed while GRBL waited for room in its
# planner, where it sets a flag that way again and again).
flags="-O2 -fcommon -w"
hot="simulate_hardware,timer_interrupts,grbl_per_tick,print_steps,plan_get_current_block,cli,sei"
{
  make -s -C "$sim" FLAGS="$flags" nv_grbl_one_processor.o &&
  make -s -C "$sim" FLAGS="$flags -finstrument-functions -finstrument-functions-exclude-function-list=$hot" \
    LINUX_LIBRARIES="-lrt -pthread nv_grbl_one_processor.o" main gvalidate
} >"$work/build.log" 2>&1 || { tail -n 20 "$work/build.log" >&2; exit 1; }
cp "$sim/grbl_sim.exe" "$out/grbl_sim"
cp "$sim/gvalidate.exe" "$out/gvalidate"
echo "built $out/grbl_sim and $out/gvalidate (GRBL 1.1h, its interrupts taking turns with its main program)"

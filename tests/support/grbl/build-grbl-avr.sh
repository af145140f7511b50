#!/usr/bin/env bash
# Builds GRBL 1.1h for the processor of its boards, a 16 MHz ATmega328P, as
# GRBL's own Makefile does (avr-gcc -Os, its sections gathered at the link),
# and the program that runs it cycle by cycle in simavr and streams a G-code
# job to it (nv_grbl_avr.c beside this script), for the tests that time a
# job as a board takes it: GRBL's main loop, its interrupts and its serial
# line all take the processor's own time there.
#   build-grbl-avr.sh GRBL_FOLDER OUT  ->  OUT/grbl_avr, OUT/grbl.elf
# One change to GRBL: simavr runs no timer whose compare value is 0, which
# GRBL's stepper timer is before its first interrupt (on the board that
# interrupt comes at once); it starts at 1 here.
# The GRBL folder stays untouched: the build happens in a copy inside OUT.
set -euo pipefail
grbl=${1:?usage: build-grbl-avr.sh GRBL_FOLDER OUT}
out=${2:?usage: build-grbl-avr.sh GRBL_FOLDER OUT}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"; out=$(cd "$out" && pwd)
work="$out/.grbl-avr-build"
rm -rf "$work"; mkdir -p "$work"
cp "$grbl"/src/grbl/*.c "$grbl"/src/grbl/*.h "$work/"; chmod -R u+w "$work"
sed -i 's#^  TIMSK1 |= (1<<OCIE1A);$#  if (OCR1A == 0) { OCR1A = 1; }\n  TIMSK1 |= (1<<OCIE1A);#' "$work/stepper.c"
grep -q 'if (OCR1A == 0) { OCR1A = 1; }' "$work/stepper.c" ||
  { echo "build-grbl-avr.sh: stepper.c does not start its timer as expected" >&2; exit 1; }
{
  (cd "$work" && avr-gcc -mmcu=atmega328p -DF_CPU=16000000L -Os -w -flto -ffunction-sections -fdata-sections \
     -Wl,--gc-sections -I. -o grbl.elf ./*.c -lm) &&
  cc -O2 -w -o "$work/grbl_avr" "$here/nv_grbl_avr.c" -lsimavr
} >"$work/build.log" 2>&1 || { tail -n 20 "$work/build.log" >&2; exit 1; }
cp "$work/grbl.elf" "$out/grbl.elf"
cp "$work/grbl_avr" "$out/grbl_avr"
echo "built $out/grbl_avr and $out/grbl.elf (GRBL 1.1h for the ATmega328P, in simavr)"

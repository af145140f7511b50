# GRBL 1.1h for the tests: its firmware built for this computer (grbl_sim,
# which answers on a pseudo-terminal as a laser on a USB port does) and its
# own G-code parser (gvalidate), made from the GRBL folder's sources into
# <build>/grbl/ by tests/support/grbl/build-grbl.sh, which builds them as
# the folder's own build.sh does and has GRBL's main program and its
# interrupts take turns (nv_grbl_one_processor.c there: the simulator then
# needs no processor of its own). Neither is linked into a program or
# shipped.
#
# Beside them, GRBL built for its boards' processor, the ATmega328P, and
# grbl_avr, which runs it cycle by cycle in simavr and streams a job to it
# (tests/support/grbl/build-grbl-avr.sh): the time a board takes. It needs
# avr-gcc, avr-libc and simavr's library (scripts/install-deps.sh).
#
# nv_use_grbl(<test program>) makes the program depend on them and gives it
#   NV_GRBL_SIM       the path of grbl_sim   (empty where GRBL is missing)
#   NV_GVALIDATE      the path of gvalidate  (empty where GRBL is missing)
#   NV_GRBL_WHY       why they are missing   (the tests say it as they skip)
#   NV_GRBL_AVR       the path of grbl_avr   (empty where it cannot be built)
#   NV_GRBL_AVR_ELF   GRBL for the ATmega328P
#   NV_GRBL_AVR_WHY   why grbl_avr is missing
#   NV_GRBL_DIR       GRBL's folder          (its documents: the tables of errors and alarms)
include_guard(GLOBAL)

set(NV_GRBL_DIR "${CMAKE_SOURCE_DIR}/../shared/grbl" CACHE PATH
    "GRBL 1.1h's sources (the tests build grbl_sim and gvalidate from its src/)")

set(NV_GRBL_OUT ${CMAKE_BINARY_DIR}/grbl)
set(NV_GRBL_BUILD ${CMAKE_CURRENT_LIST_DIR}/grbl)
if(EXISTS ${NV_GRBL_DIR}/src/grbl/grbl-sim/Makefile)
  file(GLOB_RECURSE nv_grbl_sources CONFIGURE_DEPENDS ${NV_GRBL_DIR}/src/grbl/*.c ${NV_GRBL_DIR}/src/grbl/*.h)
  add_custom_command(
    OUTPUT ${NV_GRBL_OUT}/grbl_sim ${NV_GRBL_OUT}/gvalidate
    COMMAND ${NV_GRBL_BUILD}/build-grbl.sh ${NV_GRBL_DIR} ${NV_GRBL_OUT}
    DEPENDS ${NV_GRBL_BUILD}/build-grbl.sh ${NV_GRBL_BUILD}/nv_grbl_one_processor.c ${nv_grbl_sources}
    COMMENT "Building GRBL's grbl_sim and gvalidate for the tests"
    VERBATIM)
  add_custom_target(nv_grbl_tools DEPENDS ${NV_GRBL_OUT}/grbl_sim ${NV_GRBL_OUT}/gvalidate)
  set(NV_GRBL_WHY "")
else()
  set(NV_GRBL_WHY "GRBL's sources are not at ${NV_GRBL_DIR} (set NV_GRBL_DIR to their folder)")
endif()

find_program(NV_AVR_GCC avr-gcc)
find_library(NV_SIMAVR_LIBRARY simavr)
find_path(NV_SIMAVR_INCLUDE simavr/sim_avr.h)
if(NOT NV_GRBL_WHY STREQUAL "")
  set(NV_GRBL_AVR_WHY "${NV_GRBL_WHY}")
elseif(NOT NV_AVR_GCC OR NOT EXISTS /usr/lib/avr/include/avr/io.h)
  set(NV_GRBL_AVR_WHY "avr-gcc and avr-libc are not installed (scripts/install-deps.sh installs them)")
elseif(NOT NV_SIMAVR_LIBRARY OR NOT NV_SIMAVR_INCLUDE)
  set(NV_GRBL_AVR_WHY "simavr's library is not installed: libsimavr-dev (scripts/install-deps.sh installs it)")
else()
  set(NV_GRBL_AVR_WHY "")
  add_custom_command(
    OUTPUT ${NV_GRBL_OUT}/grbl_avr ${NV_GRBL_OUT}/grbl.elf
    COMMAND ${NV_GRBL_BUILD}/build-grbl-avr.sh ${NV_GRBL_DIR} ${NV_GRBL_OUT}
    DEPENDS ${NV_GRBL_BUILD}/build-grbl-avr.sh ${NV_GRBL_BUILD}/nv_grbl_avr.c ${nv_grbl_sources}
    COMMENT "Building GRBL for the ATmega328P and grbl_avr for the tests"
    VERBATIM)
  add_custom_target(nv_grbl_avr_tools DEPENDS ${NV_GRBL_OUT}/grbl_avr ${NV_GRBL_OUT}/grbl.elf)
endif()

function(nv_use_grbl target)
  target_compile_definitions(${target} PRIVATE NV_GRBL_DIR="${NV_GRBL_DIR}")
  if(TARGET nv_grbl_tools)
    add_dependencies(${target} nv_grbl_tools)
    target_compile_definitions(${target} PRIVATE NV_GRBL_SIM="${NV_GRBL_OUT}/grbl_sim"
                                                 NV_GVALIDATE="${NV_GRBL_OUT}/gvalidate" NV_GRBL_WHY="")
  else()
    target_compile_definitions(${target} PRIVATE NV_GRBL_SIM="" NV_GVALIDATE="" NV_GRBL_WHY="${NV_GRBL_WHY}")
  endif()
  if(TARGET nv_grbl_avr_tools)
    add_dependencies(${target} nv_grbl_avr_tools)
    target_compile_definitions(${target} PRIVATE NV_GRBL_AVR="${NV_GRBL_OUT}/grbl_avr"
                                                 NV_GRBL_AVR_ELF="${NV_GRBL_OUT}/grbl.elf" NV_GRBL_AVR_WHY="")
  else()
    target_compile_definitions(${target} PRIVATE NV_GRBL_AVR="" NV_GRBL_AVR_ELF="" NV_GRBL_AVR_WHY="${NV_GRBL_AVR_WHY}")
  endif()
endfunction()

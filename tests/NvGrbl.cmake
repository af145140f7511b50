# GRBL 1.1h's own G-code parser (gvalidate) and firmware on this computer
# (grbl_sim), built from GRBL's sources for the tests: tools like a
# compiler, never linked into the programs. The test Grbl.Build (CTest's
# fixture "grbl") builds both into <build>/grbl with the sources' build.sh,
# once: again only when a source is newer than the tools. Where the sources
# are missing it says so and passes, and the tests that need the tools skip
# with the reason. A test program that uses them requires the fixture and
# is told where they are (nv_grbl_tools).
set(NV_GRBL_SOURCE ${CMAKE_SOURCE_DIR}/../shared/grbl CACHE PATH
    "GRBL 1.1h's sources with their build.sh, for the tests (gvalidate, grbl_sim)")
set(NV_GRBL_BIN ${CMAKE_BINARY_DIR}/grbl)

add_test(NAME Grbl.Build
         COMMAND ${CMAKE_COMMAND} -DSOURCE=${NV_GRBL_SOURCE} -DOUT=${NV_GRBL_BIN}
                 -P ${CMAKE_CURRENT_LIST_DIR}/BuildGrbl.cmake)
set_tests_properties(Grbl.Build PROPERTIES FIXTURES_SETUP grbl TIMEOUT ${NV_TEST_TIMEOUT})

# nv_grbl_tools(<target>): where the program finds GRBL's sources
# (NV_GRBL_SOURCE_DIR) and the tools (NV_GRBL_BIN_DIR).
function(nv_grbl_tools target)
  target_compile_definitions(${target} PRIVATE NV_GRBL_SOURCE_DIR="${NV_GRBL_SOURCE}"
                                               NV_GRBL_BIN_DIR="${NV_GRBL_BIN}")
endfunction()

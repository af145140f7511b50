# cmake -DCPACK=<cpack> -DBUILD=<build folder> -DOUT=<folder> -P MakePackage.cmake
# Makes the package of the build with cpack into OUT, keeping only the
# package itself there.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD}/CPackConfig.cmake -B ${OUT}
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
file(REMOVE_RECURSE ${OUT}/_CPack_Packages)
file(GLOB made ${OUT}/*.deb)
list(LENGTH made count)
if(NOT status EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack did not make one package (${status}, ${count}):\n${said}")
endif()
message(STATUS "Made ${made}")

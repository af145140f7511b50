# cmake -DFROM=<file> -DTO=<file.gz> -P Compress.cmake
# Compresses as Debian keeps its documents: gzip -9n, without the file's
# name or time, so the same text always gives the same bytes.
execute_process(COMMAND gzip -9n -c ${FROM} OUTPUT_FILE ${TO}.new RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${TO}.new)
  message(FATAL_ERROR "gzip could not compress ${FROM}: ${status}")
endif()
file(RENAME ${TO}.new ${TO})

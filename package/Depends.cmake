# Run by cpack once the package's files are laid out, before it makes the
# package (CPACK_PRE_BUILD_SCRIPTS): the packages of the libraries the
# binaries link, as dpkg-shlibdeps names them, are added to the Depends
# field after what the programs load at run time.
#
# CPack's own CPACK_DEBIAN_PACKAGE_SHLIBDEPS would name them too, but with
# it CPack also gives the package maintainer scripts that run ldconfig as
# soon as a shared object lies in a folder under /usr/lib, as the dialog
# library and the levels control do in version 3's program folder. The
# loader's search path holds no folder of the package, so such scripts
# would do nothing; the package has none.
set(root "${CPACK_TEMPORARY_DIRECTORY}")
find_program(NV_SHLIBDEPS dpkg-shlibdeps)
if(NOT NV_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps is missing: install dpkg-dev (scripts/install-deps.sh does)")
endif()

# The binaries: every ELF file (links left out: they name a file that is
# listed itself).
file(GLOB_RECURSE files LIST_DIRECTORIES false "${root}/*")
set(binaries)
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    list(APPEND binaries "${file}")
  endif()
endforeach()
if(NOT binaries)
  message(FATAL_ERROR "No binary among the package's files in ${root}")
endif()

# dpkg-shlibdeps reads debian/control in the folder it runs in, and finds a
# library the runpath names by $ORIGIN (the dialog library beside version
# 3) under the folder that holds DEBIAN: both are made for the run and
# removed again, so they do not go into the package. Our own libraries
# have no record of the package they belong to (--ignore-missing-info).
foreach(folder debian DEBIAN)
  if(EXISTS "${root}/${folder}")
    message(FATAL_ERROR "The package's files hold ${root}/${folder}, which dpkg-shlibdeps's run would replace")
  endif()
endforeach()
file(WRITE "${root}/debian/control" "")
file(MAKE_DIRECTORY "${root}/DEBIAN")
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${NV_SHLIBDEPS} --ignore-missing-info -O ${binaries}
                WORKING_DIRECTORY "${root}"
                RESULT_VARIABLE status OUTPUT_VARIABLE found ERROR_VARIABLE said)
file(REMOVE_RECURSE "${root}/debian" "${root}/DEBIAN")
if(NOT status EQUAL 0 OR NOT found MATCHES "(^|\n)shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps named no packages (${status}): ${said}${found}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${CMAKE_MATCH_2}")
message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")

# cmake -DSOURCE=<this folder> -DOUT=<folder> -P InstallToolpath.cmake
# Installs gcode-toolpath as package-lock.json pins it into OUT with npm ci,
# npm's cache in OUT/npm-cache; nothing to do when OUT holds that install.
find_program(NPM npm)
if(NOT NPM)
  message(FATAL_ERROR "npm is missing: scripts/install-deps.sh installs node and npm (Debian's nodejs and npm)")
endif()
file(MAKE_DIRECTORY "${OUT}")
set(lock "${SOURCE}/package-lock.json")
if(EXISTS "${OUT}/node_modules/gcode-toolpath/package.json" AND EXISTS "${OUT}/package-lock.json")
  file(SHA256 "${lock}" wanted)
  file(SHA256 "${OUT}/package-lock.json" installed)
  if(wanted STREQUAL installed)
    message("gcode-toolpath in ${OUT} is the one package-lock.json pins")
    return()
  endif()
endif()
file(COPY "${SOURCE}/package.json" "${lock}" DESTINATION "${OUT}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env npm_config_update_notifier=false npm_config_fund=false npm_config_audit=false
          ${NPM} ci --cache "${OUT}/npm-cache" --fetch-retries=1 --fetch-timeout=60000 --no-progress
  WORKING_DIRECTORY "${OUT}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  file(REMOVE "${OUT}/package-lock.json")
  execute_process(COMMAND ${NPM} config get registry OUTPUT_VARIABLE registry OUTPUT_STRIP_TRAILING_WHITESPACE)
  message(FATAL_ERROR "npm could not install gcode-toolpath 3.0.0 from its registry (${registry}): is the network "
                      "reachable from here? npm said:\n${output}")
endif()
message("installed gcode-toolpath 3.0.0 into ${OUT}")

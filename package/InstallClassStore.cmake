# Run by `cmake --install` (and so by cpack): writes the class store of the
# installed program folder, NV_STORE_FOLDER/NvClasses.ini, naming the
# levels control where it is installed. The control registers itself with
# nvregsvr into a fresh store in NV_STORE_WORK, which then names the
# build's module; every value that names the build's folder is turned to
# the installed folder. A value left naming the build fails the install.
#   NV_REGSVR, NV_MODULE   the tool and the built module
#   NV_STORE_WORK          a folder of the build's for the store
#   NV_STORE_FOLDER        the installed program folder (without DESTDIR)
file(REMOVE_RECURSE ${NV_STORE_WORK})
file(MAKE_DIRECTORY ${NV_STORE_WORK})
set(built ${NV_STORE_WORK}/built.ini)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
                        ${NV_REGSVR} --store ${built} ${NV_MODULE}
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0 OR NOT EXISTS ${built})
  message(FATAL_ERROR "The levels control could not be registered for the package (${status}): ${said}")
endif()
file(REAL_PATH ${NV_MODULE} module)
get_filename_component(from ${module} DIRECTORY)
file(READ ${built} store)
# Whole values only: the folder itself, or a path inside it.
string(REPLACE "\n@=${from}/" "\n@=${NV_STORE_FOLDER}/" store "${store}")
string(REPLACE "\n@=${from}\n" "\n@=${NV_STORE_FOLDER}\n" store "${store}")
string(FIND "${store}" "${from}" left)
if(NOT left EQUAL -1)
  message(FATAL_ERROR "The package's class store still names the build folder ${from}:\n${store}")
endif()
string(FIND "${store}" "\n@=${NV_STORE_FOLDER}/NVLevelsCtrl.ocx\n" named)
if(named EQUAL -1)
  message(FATAL_ERROR "The package's class store does not name ${NV_STORE_FOLDER}/NVLevelsCtrl.ocx:\n${store}")
endif()
file(WRITE ${NV_STORE_WORK}/NvClasses.ini "${store}")
file(INSTALL DESTINATION ${NV_STORE_FOLDER} TYPE FILE FILES ${NV_STORE_WORK}/NvClasses.ini
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

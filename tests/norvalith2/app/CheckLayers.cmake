# Version 2's layers point down: no source or test of a folder includes a
# header of a folder in a higher layer, or of another folder in its own
# layer. Run as
#   cmake -DNV2_ROOT=<tree> "-DNV2_LAYERS=<layers>" -P CheckLayers.cmake
# NV2_ROOT holds norvalith2/<folder>/ and tests/norvalith2/<folder>/;
# NV2_LAYERS names the folders from the lowest layer up, layers apart by
# spaces, the folders of one layer by commas ("records engine shell windows
# process,plaque app"). A header is known by its file name, so an include
# through any path counts; headers outside these folders (the platform,
# Qt) are not checked. Ends with an error naming every such include.
cmake_minimum_required(VERSION 3.25)

if(NOT NV2_ROOT OR NOT NV2_LAYERS)
  message(FATAL_ERROR "CheckLayers.cmake needs NV2_ROOT and NV2_LAYERS")
endif()

string(REPLACE " " ";" layers "${NV2_LAYERS}")
set(rank 0)
set(folders)
foreach(layer IN LISTS layers)
  string(REPLACE "," ";" members "${layer}")
  foreach(folder IN LISTS members)
    set(rank_${folder} ${rank})
    list(APPEND folders ${folder})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

# Each header's folder; a name two folders share would make the check blind.
foreach(folder IN LISTS folders)
  file(GLOB headers RELATIVE ${NV2_ROOT}/norvalith2/${folder} ${NV2_ROOT}/norvalith2/${folder}/*.h)
  foreach(header IN LISTS headers)
    if(DEFINED owner_${header})
      message(FATAL_ERROR "${header} lies in norvalith2/${owner_${header}} and norvalith2/${folder}: "
                          "headers are known by their names, so give one of them another")
    endif()
    set(owner_${header} ${folder})
  endforeach()
endforeach()

set(faults 0)
foreach(folder IN LISTS folders)
  foreach(dir norvalith2/${folder} tests/norvalith2/${folder})
    file(GLOB files ${NV2_ROOT}/${dir}/*.h ${NV2_ROOT}/${dir}/*.cpp)
    foreach(file IN LISTS files)
      file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      if(NOT includes)
        continue()
      endif()
      file(STRINGS ${file} lines)
      set(number 0)
      foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
          continue()
        endif()
        get_filename_component(header "${CMAKE_MATCH_1}" NAME)
        if(NOT DEFINED owner_${header})
          continue()
        endif()
        set(to ${owner_${header}})
        if(to STREQUAL folder OR rank_${to} LESS rank_${folder})
          continue()
        endif()
        if(rank_${to} EQUAL rank_${folder})
          set(where "beside norvalith2/${folder} in its layer")
        else()
          set(where "a layer above norvalith2/${folder}")
        endif()
        file(RELATIVE_PATH shown ${NV2_ROOT} ${file})
        message("${shown}:${number}: includes ${header} of norvalith2/${to}, ${where}")
        math(EXPR faults "${faults} + 1")
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "Version 2's layers (${NV2_LAYERS}, lowest first): ${faults} include(s) point up or "
                      "sideways. A folder reaches only the folders below it; what two folders share goes "
                      "down to the lowest layer both use.")
endif()

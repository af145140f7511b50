# Every test has a time limit: a hang fails that test alone, the run goes
# on. The slowest cases take about 25 s in the sanitizer build on a loaded
# machine; the event waits of the tests give up after 120 s
# (tests/support/NvEventWait.h) and fail with their own message, which the
# limit leaves time for. A hang costs one job slot at most this long.
# nv_add_test gives it to the cases it registers; a test registered with
# add_test is given it too (TIMEOUT ${NV_TEST_TIMEOUT}), and
# TimeLimits.EveryTestOfTheBuildHasOne (tests/scripts) names any without.
set(NV_TEST_TIMEOUT 180)

# nv_add_test(<name> LIBS <libs...> [SOURCES <files...>] [PROPERTIES <name value>...])
# Builds a GoogleTest executable from the given sources (default: every
# test_*.cpp beside the calling CMakeLists.txt) and registers its cases,
# each with the CTest properties given besides its time limit. It
# links nvtest_support (tests/support/ on its include path) and
# nvtest_process (the process's own scratch folder: configuration, data,
# runtime and temporary folders); a program that needs version 2's shared fixtures names
# nvtest_support_v2 among its LIBS. Its main, which makes its Qt
# application object, is linked once every test folder has been read
# (nv_link_test_main, from tests/CMakeLists.txt).
# GUI tests run on Qt's offscreen platform; sanitizer reports fail the test.
# Cases of a suite named <Something>Shots only make pictures for a person
# to look at: they are not CTest tests (a picture cannot fail), and
# scripts/shots.sh runs them.
function(nv_add_test name)
  cmake_parse_arguments(NT "" "" "LIBS;SOURCES;PROPERTIES" ${ARGN})
  if(NOT NT_SOURCES)
    file(GLOB NT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  endif()
  add_executable(${name} ${NT_SOURCES})
  # The test files of a program compile in groups of a few, each group as
  # one file: the headers every test file includes (GoogleTest, Qt, the
  # layer under test) are parsed once per group instead of once per file.
  nv_group_files(${name})
  # A test file's fixtures live in its own anonymous namespace; grouped,
  # GCC would warn that the test classes derived from them (GoogleTest's)
  # are not in the group's main file.
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  # Only the test files: support files and the program's own files that a
  # test compiles in compile as they are.
  foreach(source IN LISTS NT_SOURCES)
    get_filename_component(file ${source} NAME)
    if(NOT file MATCHES "^test_.*\\.cpp$")
      set_source_files_properties(${source} TARGET_DIRECTORY ${name} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY NV_TEST_FOLDERS ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY NV_TEST_PROGRAMS ${name})
  target_link_libraries(${name} PRIVATE ${NT_LIBS} nvtest_support nvtest_process GTest::gtest GTest::gmock)
  # The GUI test programs (those with QTest) precompile Qt's headers too.
  if("Qt6::Test" IN_LIST NT_LIBS)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
    nv_use_pch(${name} QT TEST)
  else()
    nv_use_pch(${name} TEST)
  endif()
  target_compile_definitions(${name} PRIVATE NV_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             NV_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # In the sanitizer build each test runs through run-sanitized.sh, which
  # repeats a run whose leak check crashed before it could check anything.
  if(NV_SANITIZE)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/run-sanitized.sh)
  endif()
  # A discovered test takes one value for ENVIRONMENT (the names after the
  # first would arrive as properties of their own): the sanitizers' options
  # come from run-sanitized.sh, which runs every test of that build.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    TEST_FILTER "-*Shots.*"
    PROPERTIES TIMEOUT ${NV_TEST_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ${NT_PROPERTIES}
    DISCOVERY_MODE PRE_TEST)
endfunction()

# nv_qt_linked(<target> <variable>): what of Qt the target links, itself or
# through the libraries it links, followed to the end: widgets (Qt's widget
# module), core (Qt, without its widgets) or none.
function(nv_qt_linked target variable)
  set(queue ${target})
  set(seen)
  set(found none)
  while(queue)
    list(POP_FRONT queue item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt6?::Widgets$")
      set(found widgets)
      break()
    elseif(item MATCHES "^Qt6?::")
      set(found core)
    endif()
    if(NOT TARGET ${item})
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
      continue()
    endif()
    set(links)
    get_target_property(imported ${item} IMPORTED)
    if(NOT imported)
      get_target_property(own ${item} LINK_LIBRARIES)
      if(own)
        list(APPEND links ${own})
      endif()
    endif()
    get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      # A private library of a static one is linked all the same; other
      # expressions and the markers of links made from another folder
      # (::@...) name no library of ours.
      if(link MATCHES "^\\$<LINK_ONLY:([^>]+)>$")
        list(APPEND queue ${CMAKE_MATCH_1})
      elseif(NOT link MATCHES "^(\\$<|::@)")
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${variable} ${found} PARENT_SCOPE)
endfunction()

# nv_link_test_main(<name>): links the test program's main
# (tests/support/NvTestMain.cpp), which makes the program's Qt application
# object on the main thread before the first case: a QApplication where the
# program links Qt's widgets, a QCoreApplication where it links Qt
# otherwise, none without Qt. Called once every folder has linked what it
# links.
function(nv_link_test_main name)
  nv_qt_linked(${name} qt)
  target_link_libraries(${name} PRIVATE nvtest_main_${qt})
endfunction()

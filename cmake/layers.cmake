# citydrive_library(NAME DIRS dir... [EXCLUDE dir...] LINKS target...)
# A static library made of every .cpp under the given folders (relative to the
# current source dir), less those under EXCLUDE (a folder that is a library of its own).
# New files are picked up without editing CMake.
function(citydrive_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;LINKS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    # From a normal path: "content/./drawings/x.cpp" would slip past EXCLUDE.
    get_filename_component(base ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ABSOLUTE)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${base}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(dir IN LISTS ARG_EXCLUDE)
    get_filename_component(base ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ABSOLUTE)
    list(FILTER sources EXCLUDE REGEX "^${base}/")
  endforeach()
  if(NOT sources)
    # A layer with no code yet still gets a target, so the layers above can link it.
    set(placeholder ${CMAKE_CURRENT_BINARY_DIR}/${name}_placeholder.cpp)
    file(WRITE ${placeholder} "// ${name} has no sources yet.\n")
    set(sources ${placeholder})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

# citydrive_tests(NAME DIR dir LINKS target... [OPENGL] [SERIAL pattern])
# One GoogleTest executable from every .cpp in a test folder, registered with CTest. OPENGL marks
# a suite whose tests open OpenGL contexts: under the sanitizers its leak check is off, since the
# software GL driver leaves a few allocations behind in a module unloaded before the check runs
# (reported as "<unknown module>", so no suppression can name it); address and undefined-behaviour
# errors are still caught there.
# SERIAL names the tests (a gtest filter) that run a real window under its own X server and time
# their inputs: ctest runs them alone, never beside the rest of a busy parallel run.
function(citydrive_tests name)
  cmake_parse_arguments(ARG "OPENGL" "DIR;SERIAL" "LINKS" ${ARGN})
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  if(NOT found)
    return()
  endif()
  add_executable(${name} ${found})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE CITYDRIVE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(environment "")
  if(ARG_OPENGL AND CITYDRIVE_SANITIZE)
    set(environment ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
  if(ARG_SERIAL)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${ARG_SERIAL}"
                         PROPERTIES TIMEOUT 120 ${environment})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_SERIAL}"
                         PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE ${environment})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ${environment})
  endif()
endfunction()

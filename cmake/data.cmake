# The game's read-only data (data/) is found relative to the program: CITYDRIVE_DATA_FROM_BIN is
# the path from the folder holding the executable to the data folder, the same for the installed
# program (bin/ -> share/citydrive/) and for the build tree, where a copy of data/ is kept up to
# date at that place beside <build>/app, <build>/tests and <build>/bench. No path of the source
# tree is compiled in, so a moved build or an install runs without it.
file(RELATIVE_PATH CITYDRIVE_DATA_FROM_BIN
     "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DATADIR}/citydrive")
cmake_path(APPEND CMAKE_BINARY_DIR "app" "${CITYDRIVE_DATA_FROM_BIN}" OUTPUT_VARIABLE CITYDRIVE_BUILD_DATA_DIR)
cmake_path(NORMAL_PATH CITYDRIVE_BUILD_DATA_DIR)
cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${CITYDRIVE_BUILD_DATA_DIR}" NORMALIZE CITYDRIVE_BUILD_DATA_INSIDE)
if(NOT CITYDRIVE_BUILD_DATA_INSIDE)
  message(WARNING "The data folder ${CITYDRIVE_BUILD_DATA_DIR} lies outside the build tree; "
                  "set CITYDRIVE_DATA to run from the build tree")
endif()

file(GLOB_RECURSE CITYDRIVE_DATA_FILES CONFIGURE_DEPENDS RELATIVE "${PROJECT_SOURCE_DIR}/data"
     "${PROJECT_SOURCE_DIR}/data/*")
set(staged)
foreach(file IN LISTS CITYDRIVE_DATA_FILES)
  add_custom_command(OUTPUT "${CITYDRIVE_BUILD_DATA_DIR}/${file}"
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different "${PROJECT_SOURCE_DIR}/data/${file}"
                             "${CITYDRIVE_BUILD_DATA_DIR}/${file}"
                     DEPENDS "${PROJECT_SOURCE_DIR}/data/${file}" VERBATIM)
  list(APPEND staged "${CITYDRIVE_BUILD_DATA_DIR}/${file}")
endforeach()
add_custom_target(citydrive_data ALL DEPENDS ${staged})

install(DIRECTORY "${PROJECT_SOURCE_DIR}/data/" DESTINATION "${CMAKE_INSTALL_DATADIR}/citydrive")

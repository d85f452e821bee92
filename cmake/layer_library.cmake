# Writes a file at configure time only when its content changes, so that a
# configure run with nothing changed leaves every generated source untouched
# and the build that follows has nothing to recompile or relink.
function(write_file_if_changed path content)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${path} "${content}")
endfunction()

# Each layer is one static library made of every .cpp below its folder, so new
# modules need no CMake edits. An empty layer still yields a linkable library.
function(layer_library name dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_layer.cpp)
  write_file_if_changed(${stub} "// layer anchor\n")
  add_library(${name} STATIC ${srcs} ${stub})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# One program per folder: every .cpp in it.
function(folder_program name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

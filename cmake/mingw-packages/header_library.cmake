# SPDX-License-Identifier: MIT
# Debian's header-only libraries (nlohmann-json, CLI11) for the MinGW build.
# Their own package files point at /usr/include, which would put the build
# machine's C library headers in front of MinGW's; here each gets an include
# directory of its own that holds only its headers.
# Sets <package>_FOUND in the caller; false when the header is missing.
macro(mingw_header_library package target header_dir header)
  if(EXISTS /usr/include/${header_dir}/${header})
    mingw_header_target(${target} ${header_dir})
  else()
    set(${package}_FOUND FALSE)
  endif()
endmacro()

function(mingw_header_target target header_dir)
  set(root ${CMAKE_BINARY_DIR}/header-libraries/${header_dir})
  if(NOT EXISTS ${root}/${header_dir})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK /usr/include/${header_dir} ${root}/${header_dir} SYMBOLIC)
  endif()
  if(NOT TARGET ${target})
    add_library(${target} INTERFACE IMPORTED)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${root})
  endif()
endfunction()

# SPDX-License-Identifier: MIT
# The list of the suite's programs, declared once in the top CMakeLists.txt
# with add_suite_program(); everything else that names the programs (the
# tests, the benchmarks, the manual pages, the packaging, the scripts) takes
# them from the variables set here.
#
# add_suite_program(<folder> PROGRAM <name> [X87] [FILES_RECORDS] [TOOL])
#   Adds <folder>/ to the build; its CMakeLists.txt defines the executable
#   <name> and installs it.
#   X87            the program computes on the x87 unit: where the
#                  processor has none (HAVE_X87 off) it is declared but not
#                  built, nor its tests, benchmarks or installed page
#   FILES_RECORDS  it appends records to a results file
#   TOOL           not a benchmark: it has no command-line table of
#                  common/ (<folder>/usage.h) and no place in the
#                  programs' fault tests
# After the calls, for the folders added later:
#   SUITE_DECLARED_PROGRAMS  every declared program, in order
#   SUITE_PROGRAMS           those this build builds
#   SUITE_LEFT_OUT           those it does not (the X87 ones without the unit)
#   SUITE_BENCHMARKS         the built programs that are not TOOL
#   SUITE_RECORD_PROGRAMS    the built programs with FILES_RECORDS
#   SUITE_FOLDERS            the folders of SUITE_PROGRAMS
#   SUITE_<name>_FOLDER, SUITE_<name>_X87, SUITE_<name>_FILES_RECORDS,
#   SUITE_<name>_TOOL        each declared program's folder and flags
# A program's tests live in tests/<folder>/ (one add_program_test(<name>),
# so its test binary is <name>_tests and its ctest label <folder>), its
# benchmarks in bench/<folder>/, its manual page in doc/man/<name>.1.

function(add_suite_program folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "X87;FILES_RECORDS;TOOL" "PROGRAM" "")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_PROGRAM)
    message(FATAL_ERROR "add_suite_program(${folder}): PROGRAM <name> required; "
      "unknown: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(name ${arg_PROGRAM})
  set(SUITE_${name}_FOLDER ${folder} PARENT_SCOPE)
  foreach(flag X87 FILES_RECORDS TOOL)
    set(SUITE_${name}_${flag} ${arg_${flag}} PARENT_SCOPE)
  endforeach()
  list(APPEND SUITE_DECLARED_PROGRAMS ${name})
  set(SUITE_DECLARED_PROGRAMS ${SUITE_DECLARED_PROGRAMS} PARENT_SCOPE)
  if(arg_X87 AND NOT HAVE_X87)
    list(APPEND SUITE_LEFT_OUT ${name})
    set(SUITE_LEFT_OUT ${SUITE_LEFT_OUT} PARENT_SCOPE)
    return()
  endif()
  add_subdirectory(${folder})
  if(NOT TARGET ${name})
    message(FATAL_ERROR "add_suite_program(${folder}): ${folder}/CMakeLists.txt defines no target ${name}")
  endif()
  list(APPEND SUITE_PROGRAMS ${name})
  list(APPEND SUITE_FOLDERS ${folder})
  if(NOT arg_TOOL)
    list(APPEND SUITE_BENCHMARKS ${name})
  endif()
  if(arg_FILES_RECORDS)
    list(APPEND SUITE_RECORD_PROGRAMS ${name})
  endif()
  foreach(list SUITE_PROGRAMS SUITE_FOLDERS SUITE_BENCHMARKS SUITE_RECORD_PROGRAMS)
    set(${list} ${${list}} PARENT_SCOPE)
  endforeach()
endfunction()

# The list for the scripts, as bash arrays: the programs of this build,
# their test folders (ctest labels) and test binaries. scripts/ read it
# from the build directory they test.
function(write_suite_programs_file path)
  set(test_targets "")
  foreach(name IN LISTS SUITE_PROGRAMS)
    list(APPEND test_targets ${name}_tests)
  endforeach()
  string(REPLACE ";" " " programs "${SUITE_PROGRAMS}")
  string(REPLACE ";" " " folders "${SUITE_FOLDERS}")
  string(REPLACE ";" " " test_targets "${test_targets}")
  string(REPLACE ";" " " left_out "${SUITE_LEFT_OUT}")
  file(CONFIGURE OUTPUT ${path} CONTENT
"# Written by CMake from the add_suite_program() list of the top CMakeLists.txt.
suite_programs=(${programs})
suite_left_out=(${left_out})
suite_test_labels=(${folders})
suite_test_targets=(${test_targets})
")
endfunction()

# SPDX-License-Identifier: MIT
# Packages of the suite, made with cpack from a build directory:
#   cpack -G DEB     a Debian package (benchsuite_<version>_<arch>.deb)
#   cpack -G ZIP     in the Windows build: a zip of the .exe files
#                    (benchsuite-<version>-windows-x86_64.zip)
# What every package holds is what `cmake --install` installs: the
# programs, their manual pages and the documents. Settings shared by all
# generators come first; each generator has its block below.

set(CPACK_PACKAGE_NAME benchsuite)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console CPU benchmarks: Whetstone, Dhrystone and a results tool")
# The description names the programs of the list in the top CMakeLists.txt,
# in lines that fit Debian's 80 columns.
function(suite_names out)
  list(LENGTH ARGN count)
  if(count GREATER 1)
    list(POP_BACK ARGN last)
    string(REPLACE ";" ", " names "${ARGN}")
    set(${out} "${names} and ${last}" PARENT_SCOPE)
  else()
    set(${out} "${ARGN}" PARENT_SCOPE)
  endif()
endfunction()
suite_names(benchmarks ${SUITE_BENCHMARKS})
suite_names(recorders ${SUITE_RECORD_PROGRAMS})
set(description "Classic console CPU benchmarks that rate a machine's processor and "
  "floating-point unit, single-precision Whetstone variants and Dhrystone 1.1: "
  "${benchmarks}. ${recorders} append their results to plain-text results "
  "files, and benchresults lists, exports, charts, compares and archives those results.")
if(SUITE_LEFT_OUT)
  suite_names(left_out ${SUITE_LEFT_OUT})
  list(APPEND description " Built for a processor without the x87 unit: ${left_out} are not included.")
endif()
string(CONCAT description ${description})
set(CPACK_PACKAGE_DESCRIPTION "")
set(line "")
string(REPLACE " " ";" words "${description}")
foreach(word IN LISTS words)
  string(LENGTH "${line} ${word}" length)
  if(line AND length GREATER 72)
    string(APPEND CPACK_PACKAGE_DESCRIPTION "${line}\n")
    set(line "${word}")
  elseif(line)
    string(APPEND line " ${word}")
  else()
    set(line "${word}")
  endif()
endforeach()
string(APPEND CPACK_PACKAGE_DESCRIPTION "${line}")
set(PACKAGE_CONTACT "BenchSuite maintainers <${SUBMISSION_ADDRESS}>" CACHE STRING
  "Maintainer named in the packages")
set(CPACK_PACKAGE_CONTACT "${PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VENDOR "BenchSuite")
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
# The programs without their symbol tables; the code is the same.
set(CPACK_STRIP_FILES ON)

# Debian: the dependencies come from the programs' own shared libraries
# (dpkg-shlibdeps, from dpkg-dev), so they are right for the machine and
# the options the package was built with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A cross build's package is for the machine it was built for; CPack would
# name the build machine's architecture.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()

# Windows: one folder benchsuite-<version>-windows-x86_64 in the zip, the
# .exe files in its bin folder.
if(WIN32)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR})
endif()

# The licence, copyright and changelog go with the documents. Debian's
# form: the machine-readable copyright file (its licence text taken from
# LICENSE, so that the two never differ), LICENSE as a link to it, the
# changelog compressed as a native package has it, and the lintian
# overrides (cmake/debian/). The Windows zip gets LICENSE itself.
include(GNUInstallDirs)
set(PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/benchsuite)
if(WIN32)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${PACKAGE_DOC_DIR})
else()
  set(debian_dir ${CMAKE_BINARY_DIR}/debian)
  file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
  if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.+[^\n])\n*$")
    message(FATAL_ERROR "LICENSE: no copyright line followed by the licence's terms")
  endif()
  set(copyright_holders "${CMAKE_MATCH_1}")
  # Each line of the terms indented by one blank, an empty line as " .".
  string(REPLACE "\n\n" "\n.\n" terms "${CMAKE_MATCH_2}")
  string(REPLACE "\n" "\n " terms " ${terms}")
  file(WRITE ${debian_dir}/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: benchsuite\n"
    "Comment: The programs are compiled with header-only libraries that Debian\n"
    " packages: nlohmann-json3 and RapidJSON (Expat), CLI11 (BSD-3-Clause) and\n"
    " xxHash (BSD-2-Clause); their notices are in those packages' copyright\n"
    " files.\n"
    "\n"
    "Files: *\n"
    "Copyright: ${copyright_holders}\n"
    "License: Expat\n"
    "${terms}\n")
  file(CREATE_LINK copyright ${debian_dir}/LICENSE SYMBOLIC)

  # The changelog's latest entry is this version: a new version needs its
  # entry first.
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog latest LIMIT_COUNT 1)
  if(NOT latest MATCHES "^benchsuite \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "cmake/debian/changelog: its first entry is not version ${PROJECT_VERSION}")
  endif()
  find_program(GZIP_EXECUTABLE gzip REQUIRED)
  add_custom_command(OUTPUT ${debian_dir}/changelog.gz
    COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${CMAKE_SOURCE_DIR}/cmake/debian/changelog > ${debian_dir}/changelog.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS ${debian_dir}/changelog.gz)

  # The benchmark programs of this build, each named in the overrides.
  set(BENCHMARK_OVERRIDES "")
  foreach(program IN LISTS SUITE_BENCHMARKS)
    foreach(tag hardening-no-fortify-functions hardening-no-bindnow)
      string(APPEND BENCHMARK_OVERRIDES "benchsuite: ${tag} [usr/bin/${program}]\n")
    endforeach()
  endforeach()
  string(STRIP "${BENCHMARK_OVERRIDES}" BENCHMARK_OVERRIDES)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/lintian-overrides.in
                 ${debian_dir}/lintian-overrides @ONLY)

  install(FILES ${debian_dir}/copyright ${debian_dir}/LICENSE ${debian_dir}/changelog.gz
          DESTINATION ${PACKAGE_DOC_DIR})
  install(FILES ${debian_dir}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME benchsuite)

  # The archive's service (systemd, installed disabled) and its settings,
  # written at install time for the prefix installed to: /usr/bin and
  # /etc/default in the package. The settings are the package's conffile.
  if(BENCHRESULTS_ARCHIVE)
    install(CODE "
      set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
      set(SYSCONF_DIR \"\${prefix}/etc\")
      if(prefix MATCHES \"(^|/)usr$\")
        string(REGEX REPLACE \"usr$\" \"etc\" SYSCONF_DIR \"\${prefix}\")
      endif()
      set(BENCHRESULTS_PATH \"\${prefix}/${CMAKE_INSTALL_BINDIR}/benchresults\")
      configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/benchresults-serve.service.in
                     ${debian_dir}/benchresults-serve.service @ONLY)
      file(INSTALL DESTINATION \"\${prefix}/lib/systemd/system\" TYPE FILE
           FILES ${debian_dir}/benchresults-serve.service)
      file(INSTALL DESTINATION \"\${SYSCONF_DIR}/default\" TYPE FILE RENAME benchresults-serve
           FILES ${CMAKE_SOURCE_DIR}/cmake/debian/benchresults-serve.default)
    ")
    file(WRITE ${debian_dir}/conffiles "/etc/default/benchresults-serve\n")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${debian_dir}/conffiles)
  endif()
endif()

if(NOT CPACK_GENERATOR)
  if(WIN32)
    set(CPACK_GENERATOR ZIP)
  else()
    set(CPACK_GENERATOR DEB)
  endif()
endif()

include(CPack)

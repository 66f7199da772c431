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
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Classic console CPU benchmarks that rate a machine's processor and"
  "floating-point unit: four single-precision Whetstone variants (whetcal,"
  "whetform, whetclassic, whetcompiled) and Dhrystone 1.1 (dhry), which append"
  "their results to plain-text results files, and benchresults, which lists,"
  "exports, charts, compares and archives those results.")
if(NOT HAVE_X87)
  string(APPEND CPACK_PACKAGE_DESCRIPTION
    "\nBuilt for a processor without the x87 unit: whetform and whetclassic are not included.")
endif()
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

if(NOT CPACK_GENERATOR)
  if(WIN32)
    set(CPACK_GENERATOR ZIP)
  else()
    set(CPACK_GENERATOR DEB)
  endif()
endif()

include(CPack)

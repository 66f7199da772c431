# SPDX-License-Identifier: MIT
# Cross build for 64-bit ARM Linux with Debian's cross compiler:
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# The programs and tests run here under qemu-aarch64 (user-mode emulation),
# which ctest and the test harness put in front of every program.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The cross toolchain's own C and C++ libraries live in its sysroot; the
# arm64 libraries the tests link (GoogleTest, Google Benchmark, libfaketime)
# come from Debian's multiarch directories, and the header-only libraries
# (nlohmann-json, CLI11) from /usr/include and /usr/share/cmake, which serve
# every architecture. Libraries are looked up for aarch64 only
# (lib/aarch64-linux-gnu under each root), never the host's x86-64 ones;
# programs (valgrind, objdump, python) are the host's.
set(AARCH64_SYSROOT /usr/aarch64-linux-gnu CACHE PATH "The cross toolchain's sysroot")
set(CMAKE_FIND_ROOT_PATH ${AARCH64_SYSROOT} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config (libcurl, cpp-httplib, libmicrohttpd) reads the arm64 .pc
# files alone: the host's would point at x86-64 headers and libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# Debian's libpq-dev is not multiarch: its arm64 package would replace the
# host's and break the native build. The cross build links the arm64
# library of libpq5:arm64 and reads the host's libpq-dev headers, which
# hold nothing that differs between the two 64-bit Linux ABIs (the client
# API's ints, longs and pointers).
if(NOT EXISTS /usr/lib/aarch64-linux-gnu/libpq.so AND EXISTS /usr/lib/aarch64-linux-gnu/libpq.so.5)
  set(PostgreSQL_LIBRARY /usr/lib/aarch64-linux-gnu/libpq.so.5 CACHE FILEPATH "libpq of aarch64")
endif()

# Without binfmt_misc the host cannot start an aarch64 program by itself:
# qemu-aarch64 runs it, with Debian's arm64 C and C++ libraries (libc6:arm64,
# libstdc++6:arm64, which the arm64 test libraries need as well), the same
# ones a Debian arm64 machine runs. "-L /" turns qemu's path translation
# off: with a prefix (-L, or its built-in default) every file name goes
# through a lock that a fork from a multi-threaded test can leave held in
# the child, which then hangs before it starts its program. The sysroot is
# not used at run time for the same reason and one more: its dynamic loader
# is of another build than the multiarch C library it would load, and that
# pair hangs the first fork.
find_program(QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_AARCH64} -L /)

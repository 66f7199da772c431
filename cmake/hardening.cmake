# SPDX-License-Identifier: MIT
# The usual hardening for the program that reads from the network
# (benchresults serve) and for the libraries that only it uses: fortified
# C library calls, stack protector, position-independent executable, and
# relocations bound at start and then read-only. The benchmark programs and
# the libraries they share keep their flags: their machine code is part of
# what they measure. Left out of the sanitizer and fuzz builds (the
# sanitizers replace the fortified calls) and on Windows (not ELF).
if(NOT WIN32 AND NOT SANITIZE AND NOT FUZZ)
  set(HARDENING ON)
else()
  set(HARDENING OFF)
endif()

function(harden target)
  if(NOT HARDENING)
    return()
  endif()
  target_compile_options(${target} PRIVATE -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2
                         -fstack-protector-strong)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE -pie -Wl,-z,relro,-z,now)
  endif()
endfunction()

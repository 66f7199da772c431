# SPDX-License-Identifier: MIT
# The layout's two rules, read off the sources (cmake -P):
#   CHECK=includes      each folder includes only the folders below it
#   CHECK=system_calls  no code outside platform/ calls the operating system
#                       itself: no system header, no system call
# -DSOURCE_DIR=<tree> -DPROGRAM_FOLDERS=<a|b|...> (the benchmark programs'
# folders, from the list of the top CMakeLists.txt). Each finding is one
# line "<file>: <what>" on stderr; the check fails when there is any.
cmake_minimum_required(VERSION 3.18)

# What each code folder may include besides itself: the dependencies run
# from the programs down to platform/.
set(may_include_platform "")
set(may_include_whetstone platform)
set(may_include_common platform)
set(may_include_results whetstone platform)
set(may_include_archive results whetstone platform)
set(may_include_benchresults archive results whetstone platform)
string(REPLACE "|" ";" program_folders "${PROGRAM_FOLDERS}")
foreach(folder IN LISTS program_folders)
  set(may_include_${folder} common whetstone platform)
endforeach()
set(folders platform whetstone common results archive benchresults ${program_folders})

# Headers of the operating system's own interface (POSIX, Windows), and
# calls that only it answers. Names that code of ours also gives to its
# own functions (bind, read, close...) count only as global calls (::bind).
set(system_headers "unistd\\.h|sys/[^>]+|signal\\.h|csignal|netinet/[^>]+|arpa/[^>]+|netdb\\.h|\
fcntl\\.h|poll\\.h|pthread\\.h|dirent\\.h|termios\\.h|spawn\\.h|dlfcn\\.h|pwd\\.h|grp\\.h|sched\\.h|\
semaphore\\.h|syslog\\.h|windows\\.h|winsock2\\.h|ws2tcpip\\.h|mswsock\\.h|io\\.h|process\\.h|\
conio\\.h|direct\\.h")
set(system_calls "signal|sigaction|sigprocmask|pthread_sigmask|sigemptyset|sigaddset|raise|kill|\
socket|socketpair|setsockopt|getsockopt|getaddrinfo|freeaddrinfo|getnameinfo|inet_pton|inet_ntop|\
fork|vfork|execv|execvp|execve|execl|execlp|waitpid|pipe|pipe2|dup|dup2|fcntl|ioctl|mmap|munmap|\
isatty|getpid|alarm|WSAStartup|WSACleanup|closesocket|ioctlsocket|SetConsoleCtrlHandler|CreateFileA|\
CreateFileW|CreateThread|GetStdHandle|ReadFile|WriteFile|CloseHandle")
set(global_calls "bind|listen|accept|accept4|connect|send|recv|sendto|recvfrom|shutdown|read|write|\
close|open|poll|select|sleep|usleep|nanosleep|unlink|stat|fstat|lstat|mkdir|rmdir|chdir")

# Findings known to remain while their move into platform/ is under way:
# "<file>: <what>" exactly as reported. One no longer found is said so (to
# be taken off the list) without failing the check, which lands before or
# after the move.
set(known_system_calls)

set(findings "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.in)
  list(SORT sources)
  foreach(file IN LISTS sources)
    file(STRINGS ${SOURCE_DIR}/${file} lines)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "//.*$" "" line "${line}")
      if(CHECK STREQUAL "includes")
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<](\\.\\./)?([^\"<>/]+)/")
          set(included ${CMAKE_MATCH_2})
          if(CMAKE_MATCH_1)
            list(APPEND findings "${file}: includes a path above its own folder")
          elseif(NOT included STREQUAL folder AND included IN_LIST folders AND
                 NOT included IN_LIST may_include_${folder})
            string(REPLACE ";" "/, " allowed "${may_include_${folder}}")
            if(allowed)
              set(allowed "${allowed}/")
            else()
              set(allowed "nothing of the suite")
            endif()
            list(APPEND findings "${file}: includes ${included}/ (${folder}/ may include ${allowed})")
          endif()
        endif()
      elseif(NOT folder STREQUAL "platform")
        # A call named in a text is no call.
        string(REGEX REPLACE "\"([^\"\\\\]|\\\\.)*\"" "\"\"" code "${line}")
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<(${system_headers})>")
          list(APPEND findings "${file}: includes <${CMAKE_MATCH_1}>")
        elseif(code MATCHES "(^|[^A-Za-z0-9_.>:])((std)?::)?(${system_calls})[ \t]*\\(")
          list(APPEND findings "${file}: calls ${CMAKE_MATCH_4}()")
        elseif(code MATCHES "(^|[^A-Za-z0-9_])::(${global_calls})[ \t]*\\(")
          list(APPEND findings "${file}: calls ::${CMAKE_MATCH_2}()")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES findings)

set(failed "")
foreach(finding IN LISTS findings)
  if(finding IN_LIST known_system_calls)
    message("known, to be moved into platform/: ${finding}")
  else()
    list(APPEND failed "${finding}")
  endif()
endforeach()
foreach(known IN LISTS known_system_calls)
  if(CHECK STREQUAL "system_calls" AND NOT known IN_LIST findings)
    message("no longer found, to be taken off the known list: ${known}")
  endif()
endforeach()
# One line per finding, then the verdict.
foreach(finding IN LISTS failed)
  message("${finding}")
endforeach()
list(LENGTH failed count)
if(count GREATER 0)
  message(FATAL_ERROR "${count} finding(s) against the layout's rules (${CHECK})")
endif()

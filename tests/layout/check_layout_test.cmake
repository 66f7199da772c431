# SPDX-License-Identifier: MIT
# The layout check finds each kind of broken rule, and only those: run
# (cmake -P) on a small tree written here, -DCHECKER=<check_layout.cmake>
# -DWORK_DIR=<scratch directory>.
cmake_minimum_required(VERSION 3.18)

set(tree ${WORK_DIR}/tree)
file(REMOVE_RECURSE ${tree})
file(WRITE ${tree}/platform/clock.cpp
  "#include \"platform/clock.h\"\n#include \"common/clock.h\"\n")
file(WRITE ${tree}/platform/posix/console.cpp
  "#include <unistd.h>\nvoid put() { ::write(1, \"\", 0); }\n")
file(WRITE ${tree}/results/select.h
  "#include \"results/record.h\"\n#include \"whetstone/definition.h\"\n"
  "#include \"archive/store.h\"\n  #  include <benchresults/inputs.h>\n")
file(WRITE ${tree}/archive/server.cpp
  "#include \"results/results.h\"\n#include \"benchresults/inputs.h\"\n#include <sys/socket.h>\n"
  "#include <string>\n"
  "void Server::bind() {\n  server.bind();\n  int fd = socket(2, 1, 0);\n  ::close(fd);\n"
  "  // kill(pid, 9) in a comment\n  puts(\"signal(SIGPIPE) in a text\");\n  std::signal(15, h);\n}\n")
file(WRITE ${tree}/whetnew/main.cpp
  "#include \"whetnew/run.h\"\n#include \"whetstone/definition.h\"\n#include \"common/clock.h\"\n"
  "#include \"results/results.h\"\n#include \"../platform/keep.h\"\n")

set(expected_includes
  "platform/clock.cpp: includes common/ (platform/ may include nothing of the suite)"
  "results/select.h: includes archive/ (results/ may include whetstone/, platform/)"
  "results/select.h: includes benchresults/ (results/ may include whetstone/, platform/)"
  "archive/server.cpp: includes benchresults/ (archive/ may include results/, whetstone/, platform/)"
  "whetnew/main.cpp: includes results/ (whetnew/ may include common/, whetstone/, platform/)"
  "whetnew/main.cpp: includes a path above its own folder")
set(expected_system_calls
  "archive/server.cpp: includes <sys/socket.h>"
  "archive/server.cpp: calls socket()"
  "archive/server.cpp: calls ::close()"
  "archive/server.cpp: calls signal()")

set(failed FALSE)
foreach(check includes system_calls)
  execute_process(COMMAND ${CMAKE_COMMAND} -DCHECK=${check} -DSOURCE_DIR=${tree}
                  -DPROGRAM_FOLDERS=whetnew -P ${CHECKER}
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  string(REPLACE "\n" ";" lines "${err}")
  list(FILTER lines INCLUDE REGEX "^[a-z]+/.*: (includes|calls) ")
  if(status EQUAL 0 OR NOT lines STREQUAL expected_${check})
    string(REPLACE ";" "\n  " want "${expected_${check}}")
    message("${check}: status ${status}; expected the findings\n  ${want}\ngot:\n${err}")
    set(failed TRUE)
  endif()
endforeach()
# The same tree with every fault taken out passes.
file(REMOVE ${tree}/platform/clock.cpp ${tree}/results/select.h ${tree}/archive/server.cpp
  ${tree}/whetnew/main.cpp)
foreach(check includes system_calls)
  execute_process(COMMAND ${CMAKE_COMMAND} -DCHECK=${check} -DSOURCE_DIR=${tree}
                  -DPROGRAM_FOLDERS=whetnew -P ${CHECKER} RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message("${check} of a sound tree: status ${status}\n${err}")
    set(failed TRUE)
  endif()
endforeach()
file(REMOVE_RECURSE ${tree})
if(failed)
  message(FATAL_ERROR "the layout check does not find what it should")
endif()

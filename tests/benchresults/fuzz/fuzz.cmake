# The benchresults fuzz target for a FUZZ build (clang, libFuzzer), to be
# included from tests/fuzz/CMakeLists.txt, which provides the fuzz_targets
# target, FUZZ_SECONDS and run_fuzzer.sh:
#   include(${CMAKE_SOURCE_DIR}/tests/benchresults/fuzz/fuzz.cmake)
set(benchresults_fuzz_dir ${CMAKE_SOURCE_DIR}/tests/benchresults/fuzz)
add_executable(benchresults_parser_fuzz ${benchresults_fuzz_dir}/benchresults_parser_fuzz.cpp)
add_dependencies(fuzz_targets benchresults_parser_fuzz)
target_link_libraries(benchresults_parser_fuzz PRIVATE benchresults_core)
target_link_options(benchresults_parser_fuzz PRIVATE -fsanitize=fuzzer)
add_test(NAME benchresults_parser_fuzz
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run_fuzzer.sh $<TARGET_FILE:benchresults_parser_fuzz>
          ${benchresults_fuzz_dir}/corpus ${FUZZ_SECONDS})

# Runs a benchmark program with a filter that matches none of its
# benchmarks: it must say that nothing ran, never that goals were met, and
# end with a status other than 0. cmake -DBENCH=<program> -P RunsNothing.cmake
execute_process(COMMAND "${BENCH}" --benchmark_filter=NoSuchBench
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("status: ${status}\nstdout:\n${out}\nstderr:\n${err}")
string(TOLOWER "${out}${err}" said)
if(said MATCHES "met every goal")
  message(FATAL_ERROR "a run of nothing says its goals were met")
endif()
if(NOT said MATCHES "nothing ran")
  message(FATAL_ERROR "a run of nothing does not say so")
endif()
if(status STREQUAL "0")
  message(FATAL_ERROR "a run of nothing ends with status 0")
endif()

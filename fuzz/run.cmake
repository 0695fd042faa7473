# One fuzz test: runs a target for SECONDS from its seeds (SEEDS, may be empty), with a fresh
# corpus directory WORK for what the run finds, so that every run takes the same short while
# (libFuzzer reads its whole corpus before the clock counts). An input that fails is saved as
# FINDINGS<kind>-<hash>, and the test fails.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(findings_dir ${FINDINGS} DIRECTORY)
file(MAKE_DIRECTORY ${findings_dir})
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=1024 -print_final_stats=1
          -artifact_prefix=${FINDINGS} ${WORK} ${SEEDS}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} found a fault (exit ${result}); the input is in ${findings_dir}")
endif()

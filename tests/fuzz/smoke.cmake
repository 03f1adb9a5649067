# Runs a fuzz target over its seeds and RUNS mutations, in a scratch corpus made fresh each time.
# A finding is written beside the scratch corpus.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/corpus)
execute_process(COMMAND ${PROGRAM} -runs=${RUNS} -seed=1 -timeout=20 -max_len=200000
                        -artifact_prefix=${SCRATCH}/ ${SCRATCH}/corpus ${SEEDS}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCH "Done [0-9]+ runs in [0-9]+ second" done "${err}")
message(STATUS "${PROGRAM}: ${done}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fuzz target failed (${rc}):\n${err}")
endif()

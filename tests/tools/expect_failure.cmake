# Runs PROGRAM with ARGS (a ;-list) and passes when it exits non-zero with one line on stderr
# that matches MESSAGE.
separate_arguments(arg_list UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${PROGRAM} ${arg_list} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "expected a failure, got exit code 0")
endif()
if(NOT err MATCHES "^vexo-run: ${MESSAGE}[^\n]*\n$")
  message(FATAL_ERROR "unexpected error output: '${err}'")
endif()

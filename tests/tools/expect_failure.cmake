# Runs PROGRAM with ARGS (a ;-list) and passes when it exits non-zero with one line on stderr
# that matches MESSAGE after the program's name (NAME, vexo-run unless given).
if(NOT DEFINED NAME)
  set(NAME vexo-run)
endif()
separate_arguments(arg_list UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${PROGRAM} ${arg_list} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "expected a failure, got exit code 0")
endif()
if(NOT err MATCHES "^${NAME}: ${MESSAGE}[^\n]*\n$")
  message(FATAL_ERROR "unexpected error output: '${err}'")
endif()

# Runs a replay program over one input with its call trace on (SV_FUZZ_TRACE) and fails
# unless the trace equals the kept one: the input must decode to the same calls with
# every compiler that builds the target.
#   cmake -DPROGRAM=<replay program> -DINPUT=<input> -DEXPECTED=<kept trace>
#         -DTRACE=<trace to write> -P CompareTrace.cmake
file(REMOVE ${TRACE})
execute_process(COMMAND ${CMAKE_COMMAND} -E env SV_FUZZ_TRACE=${TRACE} ${PROGRAM} ${INPUT}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed on ${INPUT}: ${result}")
endif()
file(READ ${TRACE} actual)
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "${INPUT} decodes differently from ${EXPECTED}:\n${actual}")
endif()

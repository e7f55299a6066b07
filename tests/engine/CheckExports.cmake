# Compares the dynamic symbols that libSandrovel.so defines with expected_exports.txt.
#   cmake -DNM=<nm> -DLIBRARY=<libSandrovel.so> -DEXPECTED=<expected_exports.txt> -P CheckExports.cmake
#
# Nothing is filtered out: the sanitizer run-times are separate shared libraries (the
# library only refers to their symbols, and `--defined-only` leaves references out), and
# the version script keeps everything the compiler or the static link brings in local.
# Both the plain and the sanitizer build export exactly the expected names.
foreach(var NM LIBRARY EXPECTED)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckExports.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(
  COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE nm_output
  RESULT_VARIABLE nm_result
)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()

# Each line: address, symbol type, name (a versioned name would carry @VERSION).
string(REPLACE "\n" ";" nm_lines "${nm_output}")
set(actual)
foreach(line IN LISTS nm_lines)
  if(line MATCHES "([^ \t]+)$")
    list(APPEND actual "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT actual)

file(STRINGS ${EXPECTED} expected_lines)
set(expected)
foreach(line IN LISTS expected_lines)
  string(STRIP "${line}" line)
  if(line AND NOT line MATCHES "^#")
    list(APPEND expected "${line}")
  endif()
endforeach()
list(SORT expected)

set(missing ${expected})
list(REMOVE_ITEM missing ${actual})
set(extra ${actual})
list(REMOVE_ITEM extra ${expected})
list(LENGTH actual actual_count)
list(LENGTH expected expected_count)
if(missing OR extra)
  message(FATAL_ERROR "Exported symbols differ from ${EXPECTED}\n"
                      "  missing: ${missing}\n  unexpected: ${extra}")
endif()
if(NOT actual_count EQUAL expected_count)
  message(FATAL_ERROR "Expected ${expected_count} exported symbols, found ${actual_count} "
                      "(a name appears twice)")
endif()
message(STATUS "libSandrovel.so exports exactly the ${expected_count} expected symbols")

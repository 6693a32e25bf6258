# Writes OUTPUT: one ctest entry per test class that PROGRAM registers ("--list-tests"),
# each run as "PROGRAM -ct --run-test <name>" with its own XDG folders under HOMES/<name>.
# Tests listed with a note that they draw with OpenGL keep the X server's platform; the others run
# on the offscreen platform.
cmake_policy(SET CMP0007 NEW)
execute_process(COMMAND ${PROGRAM} --list-tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --list-tests failed (${status})")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  string(REPLACE " " ";" fields "${line}")
  list(GET fields 0 name)
  list(LENGTH fields count)
  set(home ${HOMES}/${name})
  file(MAKE_DIRECTORY ${home}/work)
  set(env "XDG_DATA_HOME=${home}/data;XDG_CONFIG_HOME=${home}/config;XDG_CACHE_HOME=${home}/cache;XDG_STATE_HOME=${home}/state")
  if(count EQUAL 1)
    string(APPEND env ";QT_QPA_PLATFORM=offscreen")
  endif()
  string(APPEND content
    "add_test(${name} \"${PROGRAM}\" -ct --run-test ${name})\n"
    "set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY \"${home}/work\" ENVIRONMENT \"${env}\")\n")
endforeach()
file(WRITE ${OUTPUT} "${content}")

# Runs the test host with bad session options, one case at a time, and
# fails unless each ends with status 2 and a one-line message.
#   cmake -DHOST=<emulator;vsthost> -DDLL=<output.dll> -P check_bad_options.cmake
# The parser's unit test covers every option; these show the whole
# program's answer. A case's words are separated by "|" here, because a
# ";" would make every word a case of its own.
set(cases
    "--sample-rate|abc"
    "--block-size|99999999999999999999999"
    "--duration|3|--test-sample-at|5"
    "--precision"
    "--no-such-option")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" words "${case}")
    string(REPLACE "|" " " shown "${case}")
    execute_process(COMMAND ${HOST} ${DLL} --session ${words}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(STRIP "${err}" err)
    string(REGEX MATCHALL "\n" breaks "${err}")
    list(LENGTH breaks lines)
    if(NOT rc EQUAL 2 OR err STREQUAL "" OR lines GREATER 0)
        message(FATAL_ERROR "${shown}: status ${rc}, message \"${err}\", output \"${out}\"")
    endif()
    message(STATUS "${shown}: ${err}")
endforeach()

# Runs the command after "--" with TMPDIR pointing at a folder of its own,
# emptied first, and fails when the command fails or leaves anything in that
# folder: whatever a benchmark makes in the temporary folder must go by the
# end of the program. The folder is removed when it is left empty and kept
# for a look otherwise.
#   cmake -DTEMP_FOLDER=<folder> -P run_in_own_temp.cmake -- <command> [args...]
if(NOT TEMP_FOLDER)
    message(FATAL_ERROR "TEMP_FOLDER is not set")
endif()

set(command)
set(after_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
    if(after_separator)
        list(APPEND command "${CMAKE_ARGV${i}}")
    elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
        set(after_separator TRUE)
    endif()
endforeach()
if(NOT command)
    message(FATAL_ERROR "no command after --")
endif()

file(REMOVE_RECURSE "${TEMP_FOLDER}")
file(MAKE_DIRECTORY "${TEMP_FOLDER}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "TMPDIR=${TEMP_FOLDER}" ${command}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the command ended with ${result}")
endif()

# "*" matches hidden names too. Qt makes its per-user runtime folder
# ("runtime-<user>") in the temporary folder where XDG_RUNTIME_DIR is not set,
# and keeps it for every Qt program after: that one is not ours to remove.
file(GLOB left LIST_DIRECTORIES true RELATIVE "${TEMP_FOLDER}" "${TEMP_FOLDER}/*")
list(FILTER left EXCLUDE REGEX "^runtime-[^/]+$")
if(left)
    list(JOIN left ", " names)
    message(FATAL_ERROR "left in the temporary folder ${TEMP_FOLDER}: ${names}")
endif()
file(REMOVE_RECURSE "${TEMP_FOLDER}")

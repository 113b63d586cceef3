# Fails unless the program's ELF NEEDED entries name the C library and, of the
# rest, only the runtimes the build asked for (RUNTIMES: patterns of library
# names, the sanitizers' in a sanitized build). A program that needs the C++
# runtime library or libm again fails here.
#   cmake -DREADELF=readelf -DPROGRAM=bubblesort [-DRUNTIMES=pattern;...] -P needs_c_library_alone.cmake
execute_process(COMMAND ${READELF} --dynamic --wide ${PROGRAM} OUTPUT_VARIABLE dynamic
                ERROR_VARIABLE errors RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${READELF} could not read ${PROGRAM}: ${errors}")
endif()

string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" entries "${dynamic}")
set(needed)
foreach(entry IN LISTS entries)
    string(REGEX REPLACE ".*\\[([^]]+)\\]$" "\\1" library "${entry}")
    list(APPEND needed ${library})
endforeach()

set(c_library_name "^libc\\.so\\.[0-9]+$")
set(c_library ${needed})
list(FILTER c_library INCLUDE REGEX "${c_library_name}")
set(others ${needed})
foreach(pattern IN LISTS c_library_name RUNTIMES)
    list(FILTER others EXCLUDE REGEX "${pattern}")
endforeach()

if(others)
    message(FATAL_ERROR "${PROGRAM} needs more than the C library: ${others} "
                        "(all it needs: ${needed})")
endif()
if(NOT c_library)
    message(FATAL_ERROR "${PROGRAM} does not name the C library among what it needs: ${needed}")
endif()
message(STATUS "${PROGRAM} needs ${needed}")

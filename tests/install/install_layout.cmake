# Installs the build into an empty prefix and checks what lands there: the
# program, runnable, and its manual page, and nothing else.
#   cmake -DBUILD=... -DPREFIX=... -DPAGE=... [-DEMULATOR=...] -P install_layout.cmake
# EMULATOR, a command list, runs a cross build's program.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (status ${result}):\n${output}")
endif()

set(expected ${PREFIX}/bin/bubblesort ${PREFIX}/share/man/man1/bubblesort.1)
file(GLOB_RECURSE installed LIST_DIRECTORIES false ${PREFIX}/*)
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${PREFIX}/share/man/man1/bubblesort.1
                        ${PAGE} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
    message(FATAL_ERROR "the installed manual page is not ${PAGE}")
endif()

# The installed program runs: with standard input not a terminal it ends at
# once with status 255.
execute_process(COMMAND ${EMULATOR} ${PREFIX}/bin/bubblesort INPUT_FILE /dev/null RESULT_VARIABLE status)
if(NOT status EQUAL 255)
    message(FATAL_ERROR "the installed program ended with status ${status}, not 255")
endif()

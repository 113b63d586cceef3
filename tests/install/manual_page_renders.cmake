# Fails when groff has anything to say about the manual page: with every
# warning on and output off, a clean page renders to nothing at all.
#   cmake -DPAGE=... -P manual_page_renders.cmake
find_program(GROFF groff REQUIRED)
execute_process(COMMAND ${GROFF} -man -ww -z ${PAGE}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    message(FATAL_ERROR "groff -man -ww -z ${PAGE} (status ${result}):\n${output}")
endif()

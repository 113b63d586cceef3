# Fails unless the manual page's title line names the version that project()
# gives, the one version every release file is named and made with.
#   cmake -DPAGE=... -DVERSION=... -P manual_page_version.cmake
file(STRINGS ${PAGE} title REGEX "^\\.TH " LIMIT_COUNT 1)
if(NOT title MATCHES "^\\.TH [A-Z]+ 1 [0-9-]+ \"bubblesort ([^\"]*)\"")
    message(FATAL_ERROR "${PAGE}: no title line naming the program's version: ${title}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "${PAGE} names version ${CMAKE_MATCH_1}, project() ${VERSION}")
endif()

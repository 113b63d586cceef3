# The web page's build steps, for the builds that need the page or its
# browser driver: the web build itself, its tests, the benchmark and the
# release.

# The JavaScript tokenizer the page's build reads its own script with:
# Debian's node-acorn, which Emscripten's optimiser needs too. Node finds it
# through BUBBLESORT_ACORN_NODE_PATH, the directory that holds it.
find_path(BUBBLESORT_ACORN_NODE_PATH acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs
          NO_CMAKE_FIND_ROOT_PATH DOC "The directory that holds node's acorn module" REQUIRED)

# Adds a command that installs web/package.json's packages, as
# web/package-lock.json pins them, in dir (its node_modules), with npm ci; its
# output is the file stamp. OMIT_DEV leaves out the browser driver, which only
# the tests and the benchmark need. No package's install scripts run.
function(bubblesort_npm_ci stamp dir)
    cmake_parse_arguments(PARSE_ARGV 2 npm "OMIT_DEV" "" "")
    find_program(BUBBLESORT_NPM npm REQUIRED)
    set(omit)
    if(npm_OMIT_DEV)
        set(omit --omit=dev)
    endif()
    set(web ${PROJECT_SOURCE_DIR}/web)
    add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${web}/package.json ${web}/package-lock.json
                ${dir}
        COMMAND ${BUBBLESORT_NPM} ci ${omit} --ignore-scripts --no-audit --no-fund --loglevel=error
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${web}/package.json ${web}/package-lock.json
        WORKING_DIRECTORY ${dir}
        COMMENT "Installing the web page's npm packages with npm ci"
        VERBATIM)
endfunction()

# Adds the target name, which builds bubblesort.html with Emscripten in a
# build tree of its own, dir, with this build's generator; the page is
# dir/bubblesort.html. ALL builds it with everything else.
function(bubblesort_web_page name dir)
    cmake_parse_arguments(PARSE_ARGV 2 page "ALL" "" "")
    set(all)
    if(page_ALL)
        set(all ALL)
    endif()
    add_custom_target(
        ${name} ${all}
        COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${dir} -G ${CMAKE_GENERATOR}
                --toolchain ${PROJECT_SOURCE_DIR}/cmake/emscripten.cmake -DCMAKE_BUILD_TYPE=Release
        COMMAND ${CMAKE_COMMAND} --build ${dir}
        BYPRODUCTS ${dir}/bubblesort.html
        COMMENT "Building bubblesort.html with Emscripten"
        USES_TERMINAL
        VERBATIM)
endfunction()

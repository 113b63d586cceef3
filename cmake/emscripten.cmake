# Builds for the web: WebAssembly with Emscripten (Debian: emscripten), whose
# own toolchain file this includes, found beside the emcc on the PATH.
find_program(BUBBLESORT_EMCC emcc REQUIRED)
get_filename_component(emcc_path ${BUBBLESORT_EMCC} REALPATH)
get_filename_component(emscripten_root ${emcc_path} DIRECTORY)
if(NOT EXISTS ${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)
    # Debian's emcc links to a script beside the toolchain file; elsewhere
    # Emscripten's own configuration says where it is.
    execute_process(COMMAND em-config EMSCRIPTEN_ROOT OUTPUT_VARIABLE emscripten_root
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
include(${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)

# Emscripten runs its JavaScript steps with the system's node, which finds
# Debian's packaged node modules (acorn, for the JavaScript optimiser) only
# when told where they are: the link runs with NODE_PATH naming them.
if(EXISTS /usr/share/nodejs/acorn)
    set(node_path /usr/share/nodejs)
    if(DEFINED ENV{NODE_PATH})
        string(APPEND node_path ":$ENV{NODE_PATH}")
    endif()
    set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${node_path})
endif()

# A release build is optimised for size, which is what a page costs to load.
# Set in the cache before the compiler is looked at, which would otherwise add
# its -O3 to these flags.
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG" CACHE STRING "Flags of a release build")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE -Oz CACHE STRING "Link flags of a release build")

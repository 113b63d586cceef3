# What the two macOS toolchain files share: Zig 0.11 (clang 16, with macOS's
# headers and libc++, and its own linker) as the C++ compiler, archiver and
# ranlib, for a cross build that checks the program and the key inspector
# compile and link for macOS. Nothing built with it ships. Before including
# this, a toolchain file sets bubblesort_zig_target (zig's target triple) and
# CMAKE_SYSTEM_PROCESSOR; the preset names zig in BUBBLESORT_ZIG.
set(CMAKE_SYSTEM_NAME Darwin)

if(NOT BUBBLESORT_ZIG)
    message(FATAL_ERROR "The macOS cross build needs BUBBLESORT_ZIG, the path of zig; "
                        "tests/macos/cross-build installs it and runs the build")
endif()
# The check's build runs its own try-compiles with the same zig.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BUBBLESORT_ZIG)

set(CMAKE_CXX_COMPILER ${BUBBLESORT_ZIG} c++ -target ${bubblesort_zig_target})
# CMake's own checks of the compiler are left out: its identification and
# working-compiler tests link with zig's libc++, which zig would first build
# from source (some 20 s a target), and its ABI test passes -Wl,-v, which zig
# rejects. What they would find is given instead: zig 0.11's clang, 16.0.6,
# and both targets are 64-bit.
set(CMAKE_CXX_COMPILER_ID_RUN TRUE)
set(CMAKE_CXX_COMPILER_ID Clang)
set(CMAKE_CXX_COMPILER_VERSION 16.0.6)
set(CMAKE_CXX_COMPILER_FORCED TRUE)
set(CMAKE_CXX_SIZEOF_DATA_PTR 8)
set(CMAKE_AR ${BUBBLESORT_ZIG} CACHE FILEPATH "zig, whose ar subcommand archives")
set(CMAKE_RANLIB ${BUBBLESORT_ZIG} CACHE FILEPATH "zig, whose ranlib subcommand indexes")
set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> ar qc <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_APPEND "<CMAKE_AR> ar q <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_FINISH "<CMAKE_RANLIB> ranlib <TARGET>")

# Linked without zig's libc++, for the same reason: the program and the inspector need nothing of the C++
# runtime library (see bubblesort_lean), so the link shows that too.
set(CMAKE_EXE_LINKER_FLAGS_INIT -nostdlib++)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

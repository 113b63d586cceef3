# macOS on 64-bit ARM (Apple silicon), with Zig as the cross compiler: see
# zig-macos.cmake.
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(bubblesort_zig_target aarch64-macos)
include(${CMAKE_CURRENT_LIST_DIR}/zig-macos.cmake)

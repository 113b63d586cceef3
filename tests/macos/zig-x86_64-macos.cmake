# macOS on x86-64 (Intel Macs), with Zig as the cross compiler: see
# zig-macos.cmake.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(bubblesort_zig_target x86_64-macos)
include(${CMAKE_CURRENT_LIST_DIR}/zig-macos.cmake)

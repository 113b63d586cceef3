# Cross-compiles for 64-bit ARM Linux (Debian arm64) with Debian's cross
# compiler (g++-aarch64-linux-gnu); its programs run here under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(BUBBLESORT_TRIPLE aarch64-linux-gnu)
set(BUBBLESORT_QEMU_NAME qemu-aarch64)
# The emulated processor is the oldest the build is for: the processor of the Raspberry Pi 3, the first 64-bit one.
set(BUBBLESORT_QEMU_CPU cortex-a53)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

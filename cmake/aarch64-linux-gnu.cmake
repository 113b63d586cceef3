# Cross-compiles for 64-bit ARM Linux (Debian arm64) with Debian's cross
# compiler (g++-aarch64-linux-gnu). Its programs run on this machine under
# qemu-user, with the cross compiler's own C library as their root (-L).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(BUBBLESORT_DEBIAN_ARCH arm64)
set(BUBBLESORT_SYSROOT /usr/aarch64-linux-gnu)
find_program(BUBBLESORT_QEMU qemu-aarch64 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
# The emulated processor is the oldest the build is for: the processor of the Raspberry Pi 3, the first 64-bit one.
set(BUBBLESORT_QEMU_CPU cortex-a53)
set(CMAKE_CROSSCOMPILING_EMULATOR ${BUBBLESORT_QEMU} -cpu ${BUBBLESORT_QEMU_CPU} -L ${BUBBLESORT_SYSROOT})

set(CMAKE_FIND_ROOT_PATH ${BUBBLESORT_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

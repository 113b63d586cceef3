# Cross-compiles for 32-bit ARM Linux with hardware floating point (Debian
# armhf, which 32-bit Raspberry Pi OS is built for) with Debian's cross
# compiler (g++-arm-linux-gnueabihf). Its programs run on this machine under
# qemu-user, with the cross compiler's own C library as their root (-L).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

set(BUBBLESORT_DEBIAN_ARCH armhf)
set(BUBBLESORT_SYSROOT /usr/arm-linux-gnueabihf)
find_program(BUBBLESORT_QEMU qemu-arm REQUIRED NO_CMAKE_FIND_ROOT_PATH)
# The emulated processor is the oldest the build is for: the processor of the Raspberry Pi 2, the first one that Debian armhf (ARMv7) runs on.
set(BUBBLESORT_QEMU_CPU cortex-a7)
set(CMAKE_CROSSCOMPILING_EMULATOR ${BUBBLESORT_QEMU} -cpu ${BUBBLESORT_QEMU_CPU} -L ${BUBBLESORT_SYSROOT})

set(CMAKE_FIND_ROOT_PATH ${BUBBLESORT_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

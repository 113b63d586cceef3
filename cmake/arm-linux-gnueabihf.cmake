# Cross-compiles for 32-bit ARM Linux with hardware floating point (Debian
# armhf, which 32-bit Raspberry Pi OS is built for) with Debian's cross
# compiler (g++-arm-linux-gnueabihf); its programs run here under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(BUBBLESORT_TRIPLE arm-linux-gnueabihf)
set(BUBBLESORT_QEMU_NAME qemu-arm)
# The emulated processor is the oldest the build is for: the processor of the Raspberry Pi 2, the first one that Debian armhf (ARMv7) runs on.
set(BUBBLESORT_QEMU_CPU cortex-a7)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

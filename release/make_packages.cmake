# Makes the release packages from the built programs (cmake -P; the variables
# are set by release/CMakeLists.txt). Every file is the same, byte for byte,
# for the same commit: its time stamps are SOURCE_DATE_EPOCH (from the last
# commit when not set), owners root, modes fixed, order fixed.
cmake_minimum_required(VERSION 3.25)

# Runs a command, stopping the build when it fails.
function(run)
    execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
    execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct OUTPUT_VARIABLE epoch
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "No time stamp for the packages: set SOURCE_DATE_EPOCH, or build a git checkout")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
set(ENV{TZ} UTC)

set(stage ${WORK_DIR}/stage)
file(REMOVE_RECURSE ${stage} ${OUTPUT_DIR})
file(MAKE_DIRECTORY ${stage} ${OUTPUT_DIR})

# Copies a text file, with CRLF line ends when crlf is set.
function(copy_text from to crlf)
    file(READ ${from} text)
    if(crlf)
        string(REPLACE "\n" "\r\n" text "${text}")
    endif()
    file(WRITE ${to} "${text}")
endfunction()

# Gives a staged tree fixed modes (programs 0755, the rest 0644) and the
# epoch as every time stamp.
function(settle tree)
    file(CHMOD_RECURSE ${tree} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
         DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                               WORLD_READ WORLD_EXECUTE)
    foreach(program IN LISTS ARGN)
        file(CHMOD ${program} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
             GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endforeach()
    run(find ${tree} -exec touch --no-dereference --date=@${epoch} {} +)
endfunction()

# --- The Debian packages, made with Debian's own tools ----------------------

# The copyright file in Debian's machine-readable format; MIT is "Expat" there.
file(READ ${SOURCE_DIR}/LICENSE license)
string(REGEX REPLACE "^MIT License\n\n" "" license "${license}")
string(REGEX REPLACE "^(Copyright \\(c\\) [^\n]*)\n\n" "" license "${license}")
file(STRINGS ${SOURCE_DIR}/LICENSE holder REGEX "^Copyright \\(c\\) ")
string(REGEX REPLACE "^Copyright \\(c\\) " "" holder "${holder}")
string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
string(REGEX REPLACE "\n$" "" license "${license}")
string(REPLACE "\n" "\n " license "${license}")
file(WRITE ${stage}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: bubblesort\n\n"
     "Files: *\n"
     "Copyright: ${holder}\n"
     "License: Expat\n ${license}\n")

# A native package's changelog: this release, dated by the epoch.
execute_process(COMMAND date -u -R -d @${epoch} OUTPUT_VARIABLE date
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${stage}/changelog
     "bubblesort (${VERSION}) unstable; urgency=medium\n\n"
     "  * Release ${VERSION}.\n\n"
     " -- ${MAINTAINER}  ${date}\n")

# The GNU triplet of Debian architecture arch, whose cross tools and C library
# (in /usr/TRIPLET) Debian's cross compiler packages bring; empty for amd64,
# this machine's own.
function(cross_triplet arch variable)
    set(triplets arm64 aarch64-linux-gnu armhf arm-linux-gnueabihf)
    list(FIND triplets ${arch} at)
    set(triplet "")
    if(at GREATER_EQUAL 0)
        math(EXPR at "${at} + 1")
        list(GET triplets ${at} triplet)
    endif()
    set(${variable} ${triplet} PARENT_SCOPE)
endfunction()

# Makes bubblesort_VERSION_ARCH.deb of program, built for Debian architecture arch.
function(make_deb arch program)
    cross_triplet(${arch} triplet)
    set(strip strip)
    # dpkg-shlibdeps finds a cross build's libraries in the cross C library,
    # and their package names in its shlibs, for the architecture it is told.
    set(shlibdeps dpkg-shlibdeps)
    if(triplet)
        set(strip ${triplet}-strip)
        set(shlibdeps ${CMAKE_COMMAND} -E env DEB_HOST_ARCH=${arch} dpkg-shlibdeps
                      -l/usr/${triplet}/lib)
    endif()
    set(tree ${stage}/deb-${arch})
    set(root ${tree}/debian/bubblesort)
    set(doc ${root}/usr/share/doc/bubblesort)
    file(MAKE_DIRECTORY ${root}/DEBIAN ${root}/usr/bin ${root}/usr/share/man/man1 ${doc})
    file(COPY_FILE ${program} ${root}/usr/bin/bubblesort)
    # Without the compiler's notes, as Debian strips its programs.
    run(${strip} --remove-section=.comment --remove-section=.note ${root}/usr/bin/bubblesort)
    run(gzip -n -9 -c ${SOURCE_DIR}/man/bubblesort.1
        OUTPUT_FILE ${root}/usr/share/man/man1/bubblesort.1.gz)
    file(COPY_FILE ${stage}/copyright ${doc}/copyright)
    run(gzip -n -9 -c ${stage}/changelog OUTPUT_FILE ${doc}/changelog.gz)

    # Depends: what the program's shared libraries need, as dpkg-shlibdeps
    # finds it; dpkg-shlibdeps reads the package's names from debian/control.
    file(WRITE ${tree}/debian/control
         "Source: bubblesort\n\nPackage: bubblesort\nArchitecture: any\n")
    execute_process(COMMAND ${shlibdeps} -O ${root}/usr/bin/bubblesort WORKING_DIRECTORY ${tree}
                    OUTPUT_VARIABLE substvars COMMAND_ERROR_IS_FATAL ANY)
    if(NOT substvars MATCHES "shlibs:Depends=([^\n]+)")
        message(FATAL_ERROR "dpkg-shlibdeps found no dependency for the ${arch} program")
    endif()
    set(depends ${CMAKE_MATCH_1})

    settle(${root} ${root}/usr/bin/bubblesort)
    # Installed-Size counts every file in KiB rounded up, and every directory
    # as 1, as dpkg-gencontrol does; md5sums lists the files' checksums.
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/usr/*)
    file(GLOB_RECURSE directories LIST_DIRECTORIES true RELATIVE ${root} ${root}/usr/*)
    list(SORT files)
    list(LENGTH directories size)
    list(LENGTH files count)
    math(EXPR size "${size} - ${count} + 1")
    set(md5sums "")
    foreach(file IN LISTS files)
        file(SIZE ${root}/${file} bytes)
        math(EXPR size "${size} + (${bytes} + 1023) / 1024")
        file(MD5 ${root}/${file} md5)
        string(APPEND md5sums "${md5}  ${file}\n")
    endforeach()
    file(WRITE ${root}/DEBIAN/md5sums "${md5sums}")
    file(WRITE ${root}/DEBIAN/control
         "Package: bubblesort\n"
         "Version: ${VERSION}\n"
         "Architecture: ${arch}\n"
         "Maintainer: ${MAINTAINER}\n"
         "Installed-Size: ${size}\n"
         "Depends: ${depends}\n"
         "Section: education\n"
         "Priority: optional\n"
         "Description: ${DESCRIPTION}\n"
         " bubblesort draws twenty random values from 0 to 99 and sorts them by bubble\n"
         " sort on the terminal, showing the whole row again after every pass that\n"
         " counts, in colour, so that each value can be followed down its column as\n"
         " the large ones move to the right. Then it waits for one key and ends.\n")
    settle(${root}/DEBIAN)
    run(dpkg-deb --root-owner-group -Zxz --build ${root}
        ${OUTPUT_DIR}/bubblesort_${VERSION}_${arch}.deb OUTPUT_QUIET)
endfunction()

make_deb(amd64 ${PROGRAM})
make_deb(arm64 ${ARM64_PROGRAM})
make_deb(armhf ${ARMHF_PROGRAM})

# --- Archives: a tar for Linux, a zip for Windows ----------------------------
# Each with a README of its own, for a user of that system alone: how to run
# the program there, its keys and exit status, the licence.

# Makes bubblesort-VERSION-linux-MACHINE.tar.gz of static_program, built for
# machine; the @SYSTEM@ line of its README becomes system, a paragraph on
# the systems it runs on.
function(make_tar machine static_program system)
    set(linux bubblesort-${VERSION}-linux-${machine})
    file(MAKE_DIRECTORY ${stage}/${linux})
    file(COPY_FILE ${static_program} ${stage}/${linux}/bubblesort)
    file(COPY_FILE ${SOURCE_DIR}/man/bubblesort.1 ${stage}/${linux}/bubblesort.1)
    file(READ ${SOURCE_DIR}/release/README-linux readme)
    if(NOT readme MATCHES "\n@SYSTEM@\n")
        message(FATAL_ERROR "release/README-linux has no @SYSTEM@ line")
    endif()
    string(REPLACE "\n@SYSTEM@\n" "\n${system}\n" readme "${readme}")
    file(WRITE ${stage}/${linux}/README "${readme}")
    file(COPY_FILE ${SOURCE_DIR}/LICENSE ${stage}/${linux}/LICENSE)
    settle(${stage}/${linux} ${stage}/${linux}/bubblesort)
    execute_process(
        COMMAND tar --sort=name --format=ustar --owner=0 --group=0 --numeric-owner
                --mtime=@${epoch} -C ${stage} -cf - ${linux}
        COMMAND gzip -n -9
        OUTPUT_FILE ${OUTPUT_DIR}/${linux}.tar.gz COMMAND_ERROR_IS_FATAL ANY)
endfunction()

set(static "The program is linked statically: it needs no shared library, so it runs\non any")
make_tar(x86_64 ${STATIC_PROGRAM} "${static} x86-64 Linux.")
make_tar(aarch64 ${ARM64_STATIC_PROGRAM}
         "${static} 64-bit ARM Linux (aarch64), such as 64-bit Raspberry Pi OS.")
string(CONCAT armhf_system
       "${static} 32-bit ARM Linux with hardware floating point (armhf), such as\n"
       "32-bit Raspberry Pi OS, on an ARMv7 processor or later: a Raspberry Pi 2\n"
       "or later, not the first Raspberry Pi or the Pi Zero.")
make_tar(armhf ${ARMHF_STATIC_PROGRAM} "${armhf_system}")

set(windows bubblesort-${VERSION}-windows-x86_64)
file(MAKE_DIRECTORY ${stage}/${windows})
file(COPY_FILE ${WINDOWS_PROGRAM} ${stage}/${windows}/bubblesort.exe)
copy_text(${SOURCE_DIR}/release/README-windows.txt ${stage}/${windows}/README.txt ON)
copy_text(${SOURCE_DIR}/LICENSE ${stage}/${windows}/LICENSE.txt ON)
settle(${stage}/${windows} ${stage}/${windows}/bubblesort.exe)
# The members are named one by one, so that their order is fixed. Info-ZIP's
# zip, since CMake's zip writer keeps each file's change time: -X leaves out
# those times and the owner, and the times it keeps are local, UTC here.
execute_process(COMMAND zip -X -D -9 -q ${OUTPUT_DIR}/${windows}.zip ${windows}/bubblesort.exe
                        ${windows}/LICENSE.txt ${windows}/README.txt
                WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)

# --- The web page ------------------------------------------------------------

# One file as it is built: it holds no time stamp or path of its own.
set(web bubblesort-${VERSION}-web.html)
file(COPY_FILE ${WEB_PAGE} ${OUTPUT_DIR}/${web})
file(CHMOD ${OUTPUT_DIR}/${web} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# --- Checksums ---------------------------------------------------------------

set(sums "")
file(GLOB packages RELATIVE ${OUTPUT_DIR} ${OUTPUT_DIR}/*)
list(SORT packages)
foreach(package IN LISTS packages)
    file(SHA256 ${OUTPUT_DIR}/${package} sum)
    string(APPEND sums "${sum}  ${package}\n")
endforeach()
file(WRITE ${OUTPUT_DIR}/SHA256SUMS "${sums}")

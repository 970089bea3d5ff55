# Cross-builds for Windows x86-64 with Debian's MinGW-w64 compilers (the POSIX-thread variant,
# which has std::thread and std::mutex). Libraries and packages are found only under the
# MinGW sysroot and the folders listed in KOLVANE_WINDOWS_PREFIX (the Windows Qt, Highway and
# GoogleTest), never on the build machine; programs such as Qt's host tools are found there.
# Built programs run through Wine, so CTest runs the tests under it (or under the command given
# as CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT KOLVANE_WINDOWS_PREFIX AND DEFINED ENV{KOLVANE_WINDOWS_PREFIX})
    set(KOLVANE_WINDOWS_PREFIX "$ENV{KOLVANE_WINDOWS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${KOLVANE_WINDOWS_PREFIX})
# try_compile projects see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KOLVANE_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(KOLVANE_WINE NAMES wine wine64)
    if(KOLVANE_WINE)
        set(CMAKE_CROSSCOMPILING_EMULATOR "${KOLVANE_WINE}")
    endif()
endif()

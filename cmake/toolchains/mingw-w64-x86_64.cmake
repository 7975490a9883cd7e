# Cross-building the Windows program on Debian: mingw-w64's compiler for 64-bit Windows, and wine
# to run what was built (the tests, through ctest). The POSIX-thread flavour of the compiler
# (g++-mingw-w64-x86-64-posix): GoogleTest needs std::mutex, which the Win32-thread flavour's C++
# library lacks in GCC 12; its thread library is linked in statically like the rest. Use:
#   cmake -S . -B build-windows --toolchain cmake/toolchains/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZARN_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${ZARN_MINGW_PREFIX}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${ZARN_MINGW_PREFIX}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ZARN_MINGW_PREFIX}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${ZARN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One program with nothing beside it: the C++ and GCC runtimes linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest runs the test programs under wine, in a prefix of the build's own unless ZARN_WINEPREFIX
# names one. CMake passes each program by its absolute path, which is what a wine with only its
# 64-bit half needs. WINEDEBUG=-all keeps wine's own chatter out of the tests' output.
set(ZARN_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "The wine prefix that the tests run in")
find_program(ZARN_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ZARN_WINE)
  # Through a script that starts a program once more when wine failed to start it at all.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEDEBUG=-all WINEPREFIX=${ZARN_WINEPREFIX} sh
                                    ${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh ${ZARN_WINE})
endif()

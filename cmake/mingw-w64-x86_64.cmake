# Cross-builds for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Tests run under Wine when it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KOTONAMI_MINGW_TRIPLET x86_64-w64-mingw32)
# The POSIX thread model: the win32 one of GCC 12 has no std::thread.
set(CMAKE_C_COMPILER ${KOTONAMI_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KOTONAMI_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KOTONAMI_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KOTONAMI_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The Windows x64 stack is aligned to 16 bytes only, and GCC spills 32-byte
# vectors with aligned moves: the assembler writes every vector move as an
# unaligned one, which costs nothing on aligned data.
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
# No DLL beside the programs: the C++ runtime, libgcc and winpthread go in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest runs each test program through Wine, in a prefix of the build tree's
# own, where windows (those of the window's tests) need no display.
find_program(KOTONAMI_WINE NAMES wine)
if(KOTONAMI_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh
      --no-display ${CMAKE_BINARY_DIR}/wine-prefix-no-display)
endif()

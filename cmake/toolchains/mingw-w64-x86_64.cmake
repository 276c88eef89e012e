# Cross-compiles Tunebrisk for 64-bit Windows with Debian's MinGW-w64 (the
# POSIX-threads variant, which has std::thread). Programs are linked
# statically so that they run under Wine or on Windows without any DLL of the
# compiler beside them, and run through Wine when CTest starts them here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TUNEBRISK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TUNEBRISK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TUNEBRISK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TUNEBRISK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TUNEBRISK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(TUNEBRISK_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TUNEBRISK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TUNEBRISK_WINE})
endif()

# The static zlib, not the import library of its DLL.
set(ZLIB_USE_STATIC_LIBS ON)

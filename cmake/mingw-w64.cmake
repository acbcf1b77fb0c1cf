# Shared by the mingw-w64 toolchain files, which set MINGW_TRIPLE and CMAKE_SYSTEM_PROCESSOR
# first. The posix-thread-model compilers, because GoogleTest needs std::mutex, which the win32
# model lacks.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# GoogleTest comes from its sources, built with the same compiler, never from the host's package.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

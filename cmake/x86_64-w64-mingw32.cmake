# Cross-compiles for 64-bit Windows with mingw-w64. ctest runs the test executables with Wine's
# 64-bit loader itself: the `wine` command would start the 32-bit loader first.
set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

find_program(WINE64_PROGRAM wine64 PATHS /usr/lib/wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE64_PROGRAM})

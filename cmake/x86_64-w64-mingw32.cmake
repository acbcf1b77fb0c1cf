# Cross-compiles for 64-bit Windows with mingw-w64. ctest runs the test executables with Wine's
# 64-bit loader itself, as every session starts it (harness/wine64_loader.sh): the `wine` command
# would start the 32-bit loader first.
set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# The configure stops here when the loader is not installed, not when the first test runs.
find_program(WINE64_PROGRAM wine64 PATHS /usr/lib/wine REQUIRED)
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH project_dir)
set(CMAKE_CROSSCOMPILING_EMULATOR ${project_dir}/harness/wine64_loader.sh)

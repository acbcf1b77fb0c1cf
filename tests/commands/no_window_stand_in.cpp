// A stand-in for a program that never shows its window, for the tests of scripts/run.sh: it
// runs until it is ended from outside.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Sleep(INFINITE);
    return 0;
}

// The verdict of a GoogleTest program of this machine, the end-to-end programs' among them: its
// own exit status, which ctest reads as it is. GoogleTest gives 0 for a program that ran no test
// (a filter that names none), and an exit(0) in a test ends the program with 0 before its other
// tests ran; both fail here. A crash, after every test passed too, ends the program by its
// signal, which fails it anyway.
#pragma once

namespace e2e {

// RUN_ALL_TESTS, failing when no test ran or the program ends before its tests did.
int RunAllTestsToAVerdict();

} // namespace e2e

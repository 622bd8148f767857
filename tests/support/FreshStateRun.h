// What every test program's main() runs: each test with a fresh account of its own (HOME
// and the XDG folders, empty) and the launcher's process-wide state as a new process has
// it. Under CTest each test has a process of its own; run plainly, a program's tests
// share one.
#pragma once

// Runs the tests that the command line selects and answers the exit code; before each
// test, `resetState` puts back the state of the layers the program links.
int RunTestsWithFreshState(int argc, char** argv, void (*resetState)());

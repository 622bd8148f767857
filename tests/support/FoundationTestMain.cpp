/*
 * Runs the foundation tests, resetting the platform and foundation state before each one.
 */
#include "support/FreshStateRun.h"
#include "support/LauncherState.h"

int main(int argc, char** argv) { return RunTestsWithFreshState(argc, argv, ResetFoundationState); }

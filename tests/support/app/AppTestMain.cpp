/*
 * Runs the application tests through RunTestsWithFreshState, handing it ResetAppState as the
 * reset.
 */
#include "support/FreshStateRun.h"
#include "support/app/AppState.h"

int main(int argc, char** argv) { return RunTestsWithFreshState(argc, argv, ResetAppState); }

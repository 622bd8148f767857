// Runs a piece of a test in a real child process, optionally as an unprivileged user,
// to see what another launcher process or a user without root rights would see.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

// Runs body in a fork (a ChildRun without exec) and answers its result as the exit status
// (0..255), or -1 when the child could not be started, did not exit normally or still ran
// after minutes. With unprivileged,
// a child running as root first drops to the user "nobody" (a non-root test process is
// unprivileged already); a child that cannot drop exits with 255.
int RunInChild(const std::function<int()>& body, bool unprivileged = false);

// The user and group ids of "nobody", for files an unprivileged child must reach.
uid_t NobodyUid();
gid_t NobodyGid();

// Hands a folder and everything below it to the user the unprivileged child runs as,
// so that user may write it. Does nothing when the test does not run as root.
void GiveToUnprivileged(const std::string& path);

// Xvfb resets itself whenever its last client leaves, and drops a client that connects
// during the reset: a launcher started just as another one closed would find no display.
// A test process that holds a connection of its own for its whole run keeps the server
// from resetting under the launchers, windows and tools it starts.
#pragma once

// Opens a connection to $DISPLAY and keeps it until the process ends. A connection
// dropped by a reset already under way is tried again while the server's socket is
// there. Without DISPLAY it does nothing.
void HoldTestDisplay();

// Showing that a report was NOT sent: reports of one thread reach the server in the order
// they were made, so once a mark the test reports itself has arrived, every report this
// thread made before it has arrived too.
#pragma once

#include <string>
#include <vector>

class LoopbackServer;

// Reports a mark through the launcher's report kit and waits (generously) for it at
// `server`; answers the requests that arrived before it. A mark that never arrived fails
// the test and answers all requests so far.
std::vector<std::string> RequestsBeforeReportMark(const LoopbackServer& server);

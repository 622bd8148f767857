/*
 * Opens the progress channel with itself as the window. Wakes are accepted but do nothing, so
 * requests wait until Take drains them.
 */
#include "support/ProgressRecorder.h"

ProgressRecorder::ProgressRecorder() { g_progressChannel.Open(this); }

ProgressRecorder::~ProgressRecorder() { g_progressChannel.Close(); }

std::vector<ProgressRequest> ProgressRecorder::Take() {
    std::vector<ProgressRequest> requests;
    ProgressRequest request;
    while (g_progressChannel.Take(request)) {
        requests.push_back(request);
    }
    return requests;
}

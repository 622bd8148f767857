// The calls of the worker's report shapes, as a recording window keeps them.
#pragma once

#include <string>
#include <vector>

#include "install/progress/ProgressRequest.h"

// The ShowControls call of failure and completion reports: the first text alone.
inline const ShowControlsRequest kShowFirstText{SW_HIDE, SW_SHOW, SW_HIDE, SW_HIDE};
// The ShowControls call of download and extraction progress reports: the status text and
// the second text.
inline const ShowControlsRequest kShowProgressTexts{SW_HIDE, SW_HIDE, SW_SHOW, SW_SHOW};

inline std::vector<ProgressRequest> FailureCalls(const std::string& text) {
    return {UpdateProgressRequest{text, "", 0, 0}, kShowFirstText};
}

inline std::vector<ProgressRequest> CompletionCalls() {
    return {UpdateProgressRequest{"更新已完成", "", 0, 0}, kShowFirstText, SetReadyRequest{}};
}

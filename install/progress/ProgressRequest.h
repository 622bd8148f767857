// One recorded call of the main window's four progress-sink operations: a value that owns
// its texts, moved from the worker into the progress channel and from there to the UI thread.
#pragma once

#include <string>
#include <variant>

#include "platform/ShowCommands.h"

struct UpdateProgressRequest {
    std::string m_strText1;
    std::string m_strText2;
    int m_nPercent = 0;
    // Nonzero while downloading, 0 while unpacking or reporting.
    int m_bDownloading = 0;

    bool operator==(const UpdateProgressRequest&) const = default;
};

// Show commands (SW_SHOW or SW_HIDE) for the progress bar and the three texts.
struct ShowControlsRequest {
    int m_nShowBar = SW_HIDE;
    int m_nShowText = SW_HIDE;
    int m_nShowStatus = SW_HIDE;
    int m_nShowPercent = SW_HIDE;

    bool operator==(const ShowControlsRequest&) const = default;
};

// Navigate to the entry page.
struct InitWebBrowerRequest {
    bool operator==(const InitWebBrowerRequest&) const = default;
};

// The installation is current.
struct SetReadyRequest {
    bool operator==(const SetReadyRequest&) const = default;
};

using ProgressRequest =
    std::variant<UpdateProgressRequest, ShowControlsRequest, InitWebBrowerRequest, SetReadyRequest>;

// How test failures show recorded progress requests: "UpdateProgress(text1|text2|percent|downloading)",
// "ShowControls(bar|text|status|percent)", "InitWebBrower" or "SetReady".
#pragma once

#include <ostream>

#include "install/progress/ProgressRequest.h"

std::ostream& operator<<(std::ostream& out, const UpdateProgressRequest& request);
std::ostream& operator<<(std::ostream& out, const ShowControlsRequest& request);
std::ostream& operator<<(std::ostream& out, const InitWebBrowerRequest& request);
std::ostream& operator<<(std::ostream& out, const SetReadyRequest& request);

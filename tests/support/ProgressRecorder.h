// Stands for the main window on the progress channel: opens it, and hands the tests
// the recorded sink calls in call order.
#pragma once

#include <vector>

#include "app/ProgressChannel.h"

class ProgressRecorder : public IProgressWindow {
public:
    ProgressRecorder();
    ~ProgressRecorder();
    ProgressRecorder(const ProgressRecorder&) = delete;
    ProgressRecorder& operator=(const ProgressRecorder&) = delete;

    bool PostProgressWake() override { return true; }
    // Every request recorded since the last call, oldest first.
    std::vector<ProgressRequest> Take();
};

// The four progress-sink operations through which the update worker drives the main
// window. They only record their arguments in the progress channel, so any thread may
// call them at any time, also after the window is gone; the window performs them on the
// UI thread, oldest first. The main window offers them as its own (CWebDlg inherits them).
#pragma once

#include <string>

class ProgressSink {
public:
    static void UpdateProgress(std::string text1, std::string text2, int percent,
                               int downloading);
    // The progress bar is recorded hidden whatever `showBar` says; the texts carry the progress.
    static void ShowControls(int showBar, int showText, int showStatus, int showPercent);
    static void InitWebBrower();
    static void SetReady();
};

// The main window. Its four progress-sink operations are static: they only record
// their arguments in the progress channel, so the worker may call them from its
// thread at any time, also after the window is gone.
#pragma once

#include <string>

class CWebDlg {
public:
    static void UpdateProgress(std::string text1, std::string text2, int percent,
                               int downloading);
    static void ShowControls(int showBar, int showText, int showStatus, int showPercent);
    static void InitWebBrower();
    static void SetReady();
};

// The main window's four progress-sink operations: they record, the window performs.
#include "install/progress/ProgressSink.h"

#include "install/progress/ProgressChannel.h"

void ProgressSink::UpdateProgress(std::string text1, std::string text2, int percent, int downloading) {
    g_progressChannel.Post(UpdateProgressRequest{std::move(text1), std::move(text2), percent, downloading});
}

void ProgressSink::ShowControls(int, int showText, int showStatus, int showPercent) {
    // The texts carry the progress; the bar never shows.
    g_progressChannel.Post(ShowControlsRequest{SW_HIDE, showText, showStatus, showPercent});
}

void ProgressSink::InitWebBrower() { g_progressChannel.Post(InitWebBrowerRequest{}); }

void ProgressSink::SetReady() { g_progressChannel.Post(SetReadyRequest{}); }

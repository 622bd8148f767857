// The main window's four progress-sink operations: they record, the window performs.
#include "app/CWebDlg.h"
#include "app/ProgressChannel.h"

void CWebDlg::UpdateProgress(std::string text1, std::string text2, int percent, int downloading) {
    g_progressChannel.Post(UpdateProgressRequest{std::move(text1), std::move(text2), percent, downloading});
}

void CWebDlg::ShowControls(int, int showText, int showStatus, int showPercent) {
    // The texts carry the progress; the bar never shows.
    g_progressChannel.Post(ShowControlsRequest{SW_HIDE, showText, showStatus, showPercent});
}

void CWebDlg::InitWebBrower() { g_progressChannel.Post(InitWebBrowerRequest{}); }

void CWebDlg::SetReady() { g_progressChannel.Post(SetReadyRequest{}); }

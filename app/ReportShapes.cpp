/*
 * Turns the worker's reports into the window's progress calls. A failure or the completion fills
 * only the first text and leaves only the second control shown. Download and extraction progress
 * fill the second text and the percent, show the other three controls, and differ only in the
 * downloading flag, 1 or 0.
 */
#include "app/ReportShapes.h"

#include "app/CWebDlg.h"
#include "app/ProgressChannel.h"

namespace {
void ReportFirstTextOnly(const std::string& text) {
    CWebDlg::UpdateProgress(text, "", 0, 0);
    CWebDlg::ShowControls(SW_HIDE, SW_SHOW, SW_HIDE, SW_HIDE);
}

void ReportProgress(int percent, const std::string& text, int downloading) {
    CWebDlg::UpdateProgress("", text, percent, downloading);
    CWebDlg::ShowControls(SW_SHOW, SW_HIDE, SW_SHOW, SW_SHOW);
}
}  // namespace

void ReportFailure(const std::string& text) { ReportFirstTextOnly(text); }

void ReportCompletion() {
    ReportFirstTextOnly("更新已完成");
    CWebDlg::SetReady();
}

void ReportDownloadProgress(int percent, const std::string& percentText) {
    ReportProgress(percent, percentText, 1);
}

void ReportExtractionProgress(int percent, const std::string& countText) {
    ReportProgress(percent, countText, 0);
}

/*
 * Builds each report from two sink calls, a text update followed by a show command, queued in that
 * order.
 */
#include "install/progress/ReportShapes.h"

#include "install/progress/ProgressChannel.h"
#include "install/progress/ProgressSink.h"

namespace {
void ReportFirstTextOnly(const std::string& text) {
    ProgressSink::UpdateProgress(text, "", 0, 0);
    // Only the first text shows, with the percent set to 0.
    ProgressSink::ShowControls(SW_HIDE, SW_SHOW, SW_HIDE, SW_HIDE);
}

void ReportProgress(int percent, const std::string& text, int downloading) {
    ProgressSink::UpdateProgress("", text, percent, downloading);
    // ShowControls records the bar hidden despite SW_SHOW; the status and percent texts show.
    ProgressSink::ShowControls(SW_SHOW, SW_HIDE, SW_SHOW, SW_SHOW);
}
}  // namespace

void ReportFailure(const std::string& text) { ReportFirstTextOnly(text); }

void ReportCompletion() {
    ReportFirstTextOnly("更新已完成");
    // SetReady is queued after the completion text, so the window performs it last.
    ProgressSink::SetReady();
}

void ReportDownloadProgress(int percent, const std::string& percentText) {
    // The last argument is 1 for downloading and 0 for unpacking.
    ReportProgress(percent, percentText, 1);
}

void ReportExtractionProgress(int percent, const std::string& countText) {
    ReportProgress(percent, countText, 0);
}

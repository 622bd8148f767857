// The main window's four progress-sink operations: they record, the window performs.
#include "install/ProgressSink.h"

#include "install/ProgressChannel.h"

// Each operation fills a ProgressRequest of its kind and posts it on g_progressChannel, so the
// calling thread only records the request and the window acts on it later.
void ProgressSink::UpdateProgress(std::string text1, std::string text2, int percent, int downloading) {
    ProgressRequest request;
    request.m_nKind = PROGRESS_UPDATE;
    request.m_strText1 = std::move(text1);
    request.m_strText2 = std::move(text2);
    request.m_nPercent = percent;
    request.m_bDownloading = downloading;
    g_progressChannel.Post(std::move(request));
}

// The unnamed first argument is dropped; only the three other visibility values travel in the
// request.
void ProgressSink::ShowControls(int, int showText, int showStatus, int showPercent) {
    ProgressRequest request;
    request.m_nKind = PROGRESS_SHOW_CONTROLS;
    request.m_nShowBar = SW_HIDE;  // the texts carry the progress; the bar never shows
    request.m_nShowText = showText;
    request.m_nShowStatus = showStatus;
    request.m_nShowPercent = showPercent;
    g_progressChannel.Post(std::move(request));
}

// A request of its kind alone, with no other field set.
void ProgressSink::InitWebBrower() {
    ProgressRequest request;
    request.m_nKind = PROGRESS_INIT_WEB_BROWER;
    g_progressChannel.Post(std::move(request));
}

void ProgressSink::SetReady() {
    ProgressRequest request;
    request.m_nKind = PROGRESS_SET_READY;
    g_progressChannel.Post(std::move(request));
}

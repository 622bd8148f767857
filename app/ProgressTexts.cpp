/*
 * Keeps the progress display's state, which the worker's reports change. The two one-time flags
 * let the status text switch to downloading and to unpacking only once each for the object's life.
 */
#include "app/ProgressTexts.h"

#include "install/progress/ProgressChannel.h"

ProgressTexts::ProgressTexts() {
    // The texts a layout shows before the first report; all start hidden.
    m_staticStatus.m_strText = "正在更新......";
    m_staticPercent.m_strText = "0%";
    m_staticText.m_strText = "正在更新.....";
}

void ProgressTexts::UpdateProgress(const std::string& text1, const std::string& text2,
                                   int percent, int downloading) {
    // The previous percent is taken before m_nPos changes, so the second text is replaced only
    // when the percent moves. With 40 and then 40, the text from the first call stays.
    const int previous = m_nPos;
    m_nPos = percent;
    m_staticText.m_strText = text1;
    if (downloading && !m_bDownloadTextShown) {
        m_staticStatus.m_bVisible = false;
        m_staticStatus.m_strText = "正在下载...";
        m_bDownloadTextShown = true;
    }
    if (!downloading && !m_bUnzipTextShown) {
        m_staticStatus.m_bVisible = false;
        m_staticStatus.m_strText = "正在解压...";
        m_bUnzipTextShown = true;
    }
    if (previous != percent) {
        m_staticPercent.m_bVisible = false;
        m_staticPercent.m_strText = text2;
    }
}

void ProgressTexts::ShowControls(int showBar, int showText, int showStatus, int showPercent) {
    // Any command other than SW_HIDE, such as SW_SHOW, counts as visible.
    m_progress.m_bVisible = showBar != SW_HIDE;
    m_staticText.m_bVisible = showText != SW_HIDE;
    m_staticStatus.m_bVisible = showStatus != SW_HIDE;
    m_staticPercent.m_bVisible = showPercent != SW_HIDE;
}

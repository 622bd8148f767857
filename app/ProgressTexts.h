// What the web page layer's progress display shows: the three status texts and the
// (always hidden) bar, changed by the worker's progress operations. The window draws
// this state after each operation.
#pragma once

#include <string>

struct StatusControl {
    std::string m_strText;
    bool m_bVisible = false;
};

class ProgressTexts {
public:
    ProgressTexts();

    // The status text takes "正在下载..." on the first report with `downloading` set and
    // "正在解压..." on the first without it, once each per run; the second text changes
    // only when the percent differs from the previous call's.
    void UpdateProgress(const std::string& text1, const std::string& text2, int percent,
                        int downloading);
    // Show commands (SW_SHOW, SW_HIDE) for bar, first text, status text, second text.
    void ShowControls(int showBar, int showText, int showStatus, int showPercent);

    int m_nPos = 0;                 // the bar's position: the last percent
    StatusControl m_progress;       // the bar; only its visibility is used
    StatusControl m_staticStatus;   // downloading or unpacking
    StatusControl m_staticPercent;  // percent or entry count
    StatusControl m_staticText;     // failure or completion message

private:
    bool m_bDownloadTextShown = false;
    bool m_bUnzipTextShown = false;
};

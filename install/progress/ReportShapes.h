// The four fixed sequences of sink calls through which the worker's steps report.
#pragma once

#include <string>

// The first text alone, holding `text`.
void ReportFailure(const std::string& text);
// "更新已完成" alone, then the ready mark.
void ReportCompletion();
// The status text and the second text ("%d%%" or "%d/%d"), the first text hidden.
void ReportDownloadProgress(int percent, const std::string& percentText);
void ReportExtractionProgress(int percent, const std::string& countText);

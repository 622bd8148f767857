// One step of the launcher's install run alone, for a benchmark to run as a process of
// its own: the download of the archive, or its extraction. Each answers the process's
// exit code, 0 on success.
#pragma once

#include <string>

// Downloads `url` into "<folder>/vk.zip" the way the launcher does.
int DownloadAlone(const std::string& folder, const std::string& url);
// Extracts `archive` into "<folder>/client" the way the launcher does.
int ExtractAlone(const std::string& archive, const std::string& folder);

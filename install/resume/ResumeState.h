// The resume state file "tempdownload.dat": "offset=" and "totalSize=" lines, then, when
// known, what the archive bytes belong to ("urlSha256=", "validator="), so that a reader
// knowing only the first two keys still reads it. Every line stays below the 100-byte
// limit of the reader.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

// The value of the first line "key=value" whose name equals `key`; empty when the key is
// missing. Reading stops at the first line of 100 characters or more (a CR before LF
// not counted).
std::string FindResumeStateValue(std::istream& in, const std::string& key);

// True when "key=value" stays below the line limit and holds no control character.
bool FitsResumeStateLine(const std::string& key, const std::string& value);

// The file's text for the given counters and identity; identity lines that would break
// the line limit are left out.
std::string FormatResumeState(std::int64_t offset, std::int64_t total, const std::string& urlHash,
                              const std::string& validator);

// "<install folder>/tempdownload.dat"
std::string ResumeStatePath();

// Sets the counters and the identity as this run's resume state and writes it to the file
// before answering; false (errno set) when the file could not be written. Serialised with every other
// write of the file, so the file always shows the identity of the archive bytes.
bool SettleResumeState(std::int64_t offset, std::int64_t total, const std::string& urlHash,
                       const std::string& validator);

// The value of `key` in the file, as FindResumeStateValue reads it; empty also when there
// is no file. Each call reads the file anew.
std::string ReadResumeStateValue(const std::string& key);

// The main window's close: writes the counters and the identity as the resume state, once
// this run's download has settled it (until then the file keeps what it holds).
void SaveResumeState();

// The worker's first step: loads "offset" and "totalSize" of the resume state into g_resumeOffset and g_totalSize.
void LoadResumeState();

// The SHA-256 of a download address as 64 lower-case hex digits.
std::string HashDownloadUrl(const std::string& url);

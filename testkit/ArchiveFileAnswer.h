// An archive answered from disk the way a plain download server does.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <string>

// Answers with the file's bytes, mapped so that a large archive costs no memory of its
// own (ranges are cut by httplib), and an ETag made of its modification time and size.
// `bytesPerSecond` paces the body in bursts of a tenth of a second's worth; 0 sends as
// fast as the connection goes. A file that cannot be read is answered 404, and false.
bool AnswerWithArchiveFile(httplib::Response& response, const std::string& path,
                           std::int64_t bytesPerSecond = 0);

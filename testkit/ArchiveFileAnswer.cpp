/*
 * Serves a mapped archive through httplib's content provider. The MappedFile and a per-answer
 * Throttle are captured as shared pointers, so they live until the last block is sent, not just
 * until this returns.
 */
#include "testkit/ArchiveFileAnswer.h"

#include <memory>

#include "testkit/MappedFile.h"
#include "testkit/Throttle.h"

bool AnswerWithArchiveFile(httplib::Response& response, const std::string& path,
                           std::int64_t bytesPerSecond) {
    std::shared_ptr<const MappedFile> file = MappedFile::Open(path);
    if (!file) {
        response.status = 404;
        return false;
    }
    const std::string_view bytes = file->Bytes();
    // The tag, such as "123-52", changes only when the modification time or size does.
    response.set_header("ETag", "\"" + std::to_string(file->ModifiedTime()) + "-" +
                                    std::to_string(bytes.size()) + "\"");
    // One throttle per answer: the provider is called block by block for it alone.
    auto throttle = std::make_shared<Throttle>(bytesPerSecond, 10);
    response.set_content_provider(
        bytes.size(), "application/zip",
        [file, throttle](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return throttle->Send(sink, file->Bytes().data() + offset, length);
        });
    return true;
}

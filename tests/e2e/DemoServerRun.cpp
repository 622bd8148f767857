/*
 * Runs the demo server as a child process writing into an output file, and answers each query by
 * rereading that file. Lines of the form "[kind]\tkey=value..." are parsed into ServerRecord.
 * ArchiveRanges and ReportMessages filter those records by kind. Nothing is cached, so each call
 * sees whatever the server has printed by then.
 */
#include "e2e/DemoServerRun.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <stdexcept>

#include "testkit/FileBytes.h"
#include "testkit/WaitUntil.h"

// Makes one connect attempt to the loopback port and closes the socket whatever the result.
bool LauncherPortAnswers() {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(VELKAR_E2E_PORT);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool answers =
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return answers;
}

DemoServerRun::DemoServerRun(const std::string& archive, const std::string& site,
                             const std::string& outputPath, long long rate)
    : m_outputPath(outputPath) {
    ChildOptions options;
    options.outputFile = outputPath;
    options.errorsToo = true;
    m_process = std::make_unique<ChildRun>(
        std::vector<std::string>{VELKAR_E2E_DEMO_SERVER, "--archive", archive, "--site", site,
                                 "--port", std::to_string(VELKAR_E2E_PORT), "--rate",
                                 std::to_string(rate)},
        options);
    bool answers = false;
    // The port is polled for up to sixty seconds, stopping early if the server has exited.
    // `answers` is set inside the predicate so the result is known after WaitUntil returns.
    WaitUntil([&] { return (answers = LauncherPortAnswers()) || !m_process->Running(); }, std::chrono::seconds(60));
    // An exited server and a timeout both end up here.
    if (!answers) {
        throw std::runtime_error("the demo server did not start on port " + std::to_string(VELKAR_E2E_PORT));
    }
}

std::string DemoServerRun::Output() const {
    return ReadFileBytes(m_outputPath);
}

namespace {

// "\t", "\n" and "\r" become control characters. Any other escaped character stands for itself, so
// "\\" gives "\" and "\=" gives "=". A lone backslash at the end is kept.
std::string Unescaped(const std::string& text) {
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            value += text[i];
            continue;
        }
        switch (text[++i]) {
        case 't': value += '\t'; break;
        case 'n': value += '\n'; break;
        case 'r': value += '\r'; break;
        default: value += text[i];
        }
    }
    return value;
}

// "[kind]\tkey=value\t..."; nullopt for any other line (the start line, httplib's words).
std::optional<ServerRecord> ParseRecord(const std::string& line) {
    // The ']' must be followed by a tab or end the line, so "[x]" is a record with no fields.
    const std::size_t close = line.find(']');
    if (!line.starts_with("[") || close == std::string::npos ||
        (close + 1 < line.size() && line[close + 1] != '\t')) {
        return std::nullopt;
    }
    ServerRecord record{line.substr(1, close - 1), {}};
    std::size_t start = close + 1;
    while (start < line.size()) {
        // `start` sits on a tab, and the field runs to the next tab or the line's end. Escaped
        // tabs are still two characters here, which is why unescaping comes after the split.
        const std::size_t end = std::min(line.find('\t', start + 1), line.size());
        const std::string field = line.substr(start + 1, end - start - 1);
        const std::size_t equals = field.find('=');
        // A single field without '=' rejects the whole line.
        if (equals == std::string::npos) {
            return std::nullopt;
        }
        // The split is at the first '=': "range=bytes=5-" gives key "range" and value "bytes=5-".
        record.fields.emplace_back(Unescaped(field.substr(0, equals)),
                                   Unescaped(field.substr(equals + 1)));
        start = end;
    }
    return record;
}

}  // namespace

// If a key appears twice, the first value is returned.
std::optional<std::string> ServerRecord::Field(const std::string& key) const {
    for (const auto& [name, value] : fields) {
        if (name == key) {
            return value;
        }
    }
    return std::nullopt;
}

std::vector<ServerRecord> DemoServerRun::Records() const {
    // A line still being written has no line break yet.
    std::string text = Output();
    // With no line break at all, npos + 1 is 0 and the whole text is dropped.
    text.erase(text.find_last_of('\n') + 1);
    std::istringstream output(text);
    std::vector<ServerRecord> records;
    for (std::string line; std::getline(output, line);) {
        if (auto record = ParseRecord(line)) {
            records.push_back(std::move(*record));
        }
    }
    return records;
}

std::vector<std::string> DemoServerRun::ArchiveRanges() const {
    std::vector<std::string> ranges;
    for (const ServerRecord& record : Records()) {
        if (record.kind == "download") {
            // A download record with no range field is taken as a request for the whole archive.
            ranges.push_back(record.Field("range").value_or(""));
        }
    }
    return ranges;
}

std::vector<std::string> DemoServerRun::ReportMessages() const {
    std::vector<std::string> messages;
    for (const ServerRecord& record : Records()) {
        if (record.kind == "report") {
            // Report records without error_msg are skipped.
            if (auto message = record.Field("error_msg")) {
                messages.push_back(*message);
            }
        }
    }
    return messages;
}

/*
 * Builds a sample log entry and takes a mailed message apart by plain text search, expecting LF
 * line ends. The header block ends at the first blank line, and the attachment is the first part
 * marked as base64.
 */
#include "MailParts.h"

#include <QByteArray>

namespace testsupport {

namespace {

std::string_view HeaderBlock(std::string_view message) {
    // The + 1 keeps the last header's newline, so MailHeader finds an end for every line. Without
    // a blank line, npos + 1 wraps to 0 and the block is empty.
    return message.substr(0, message.find("\n\n") + 1);
}

} // namespace

std::string SampleLogEntry(std::string_view databasePath) {
    return "\r\n12:00:00   3.11.2026\r\nDatabase: " + std::string(databasePath) +
           " checked.\r\n\r\nFile name: /etc/hosts has been changed!\r\n\r\n"
           "1 Files checked. \r\n\r\nEmail notification enabled.\r\n"
           "Sending encrypted Email attachment.\r\n\r\n" +
           std::string(85, '_') + "\r\n";
}

std::string MailHeader(std::string_view message, std::string_view name) {
    const std::string_view headers = HeaderBlock(message);
    const std::string start = std::string(name) + ": ";
    for (size_t at = 0; at < headers.size();) {
        const size_t end = headers.find('\n', at);
        const std::string_view line = headers.substr(at, end - at);
        if (line.substr(0, start.size()) == start)
            return std::string(line.substr(start.size()));
        at = end + 1;
    }
    return {};
}

std::string_view MailBody(std::string_view message) {
    const size_t gap = message.find("\n\n");
    // The result is a view into the message, which must outlive it.
    return gap == std::string_view::npos ? std::string_view() : message.substr(gap + 2);
}

std::string MailAttachment(std::string_view message) {
    const size_t part = message.find("Content-Transfer-Encoding: base64\n");
    if (part == std::string_view::npos)
        return {};
    const size_t start = message.find("\n\n", part) + 2;
    // Base64 text contains no hyphen, so the first line starting with two is the part's boundary.
    const size_t end = message.find("\n--", start);
    const std::string_view encoded = message.substr(start, end - start);
    // Qt's default decoding skips the line breaks inside the encoded text.
    const QByteArray decoded =
        QByteArray::fromBase64(QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size())));
    return decoded.toStdString();
}

} // namespace testsupport

/*
 * Builds a whole mail, headers and body, as one string. Both kinds of message start from the same
 * common headers and add their own content headers, closed by an empty line. One then carries the
 * entry as text, or a fixed notice in its place; the other puts a short note and the base64 form
 * of the attachment into two parts set apart by boundary lines.
 */
#include "schedule/MailMessage.h"

#include "platform/RecordText.h"

#include <algorithm>
#include <cstdint>

namespace schedule {

namespace {

// No base64 line can hold "=_", and no note line starts with "--", so this never occurs inside a
// part.
constexpr std::string_view kBoundary = "=_DarirudiziCheckingLog";
// Base64 lines of 76 characters, the most a MIME line may carry.
constexpr size_t kBase64BytesPerLine = 57;

// Leaves the header block open: the caller adds its content headers and then the empty line that
// ends them. An empty line here would push those headers into the body.
std::string Headers(std::string_view recipient) {
    std::string headers;
    headers.append("To: ").append(recipient).append("\n");
    headers.append("Subject: ").append(kMailSubject).append("\n");
    headers.append("MIME-Version: 1.0\n");
    return headers;
}

std::string Base64Lines(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // The digits with their padding, plus the line ends: 58 bytes take 60 / 3 * 4 = 80 characters
    // and 58 / 57 + 1 = 2 line ends, 82 in all.
    out.reserve((bytes.size() + 2) / 3 * 4 + bytes.size() / kBase64BytesPerLine + 1);
    for (size_t line = 0; line < bytes.size(); line += kBase64BytesPerLine) {
        const size_t end = std::min(bytes.size(), line + kBase64BytesPerLine);
        // A full line's 57 bytes are 19 whole groups of three, so padding can only come at the end
        // of the last line.
        for (size_t i = line; i < end; i += 3) {
            const size_t have = std::min<size_t>(3, end - i);
            // The cast to uint8_t comes first because char may be signed: a byte such as 0xE9
            // would otherwise widen to a negative number and set bits above its own eight.
            uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
            if (have > 1)
                group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
            if (have > 2)
                group |= static_cast<uint8_t>(bytes[i + 2]);
            out.push_back(kDigits[(group >> 18) & 63]);
            out.push_back(kDigits[(group >> 12) & 63]);
            out.push_back(have > 1 ? kDigits[(group >> 6) & 63] : '=');
            out.push_back(have > 2 ? kDigits[group & 63] : '=');
        }
        out.push_back('\n');
    }
    return out;
}

} // namespace

std::string TextMailMessage(std::string_view recipient, std::string_view entry) {
    std::string message = Headers(recipient);
    message.append("Content-Type: text/plain; charset=UTF-8\n");
    message.append("Content-Transfer-Encoding: 8bit\n\n");
    if (entry.size() <= kMailTextLimit)
        message.append(platform::ShownRecordText(entry));
    else
        message.append(kMailTooLargeNotice);
    return message;
}

std::string AttachmentMailMessage(std::string_view recipient, std::string_view attachment) {
    const std::string open = std::string("--").append(kBoundary).append("\n");
    std::string message = Headers(recipient);
    message.append("Content-Type: multipart/mixed; boundary=\"").append(kBoundary).append("\"\n\n");
    message.append(open);
    message.append("Content-Type: text/plain; charset=US-ASCII\n\n");
    message.append(kMailAttachedNote).append("\n");
    message.append(open);
    message.append("Content-Type: application/octet-stream; name=\"")
        .append(kMailAttachmentName)
        .append("\"\n");
    message.append("Content-Transfer-Encoding: base64\n");
    message.append("Content-Disposition: attachment; filename=\"")
        .append(kMailAttachmentName)
        .append("\"\n\n");
    message.append(Base64Lines(attachment));
    // The encoded lines end with LF, so this closing boundary starts a line of its own, as MIME
    // requires.
    message.append("--").append(kBoundary).append("--\n");
    return message;
}

} // namespace schedule

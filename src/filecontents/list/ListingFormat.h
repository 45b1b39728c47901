#pragma once

#include <cstdint>
#include <string>

// How the list of a file-contents database shows its figures: the info-bar texts, the size column,
// the digest column's header and the main window's title.
namespace filecontents {

// "Database contains N File" (exactly one) or "... Files".
std::string EntryCountText(int64_t count);
// "Total size of files: " + the total in Bytes, KB, MB or GB.
std::string TotalSizeText(double total);

// The size column: the number, with " [x.y KB]", " [x.y MB]" or " [x.y GB]" above 1024 bytes.
std::string SizeColumnText(uint64_t size);

// "Digest value [MD5]", "[SHA1]", "[SHA256]" or "[sha512]" by the digest digit ("[SHA1]" for
// anything else).
std::string DigestHeader(char digit);
// The hex length a digit stands for: 32, 40, 64 or 128 (40 for anything else).
size_t DigestLengthOfDigit(char digit);

// The main window's title: "Darirudizi  " and, with a path, " - Database: " and the path; one blank
// fewer after the name once the backup copy or a restore changed the path.
std::string WindowTitle(const std::string& path, bool afterFallBack);

} // namespace filecontents

#include "platform/RecordText.h"

#include "platform/SafeFile.h"
#include "support/FixtureTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace platform;

namespace {
std::vector<std::string> ReadAllLines(const std::string& path) {
    OpenedFile f = OpenRegularForRead(path);
    LineReader reader(f.fd.get(), path);
    std::vector<std::string> lines;
    std::string line;
    while (reader.next(line))
        lines.push_back(line);
    return lines;
}
} // namespace

TEST(LineReader, ReadsLongLinesWholeAndBothLineEnds) {
    testsupport::TempDir dir;
    const std::string longLine(10000, 'x');
    const std::string hugeLine(3 * kIoBlockSize + 5, 'y');
    testsupport::WriteFile(dir.file("t"),
                           longLine + "\r\nshort\nlast\r\n\n" + hugeLine + "\nno end");
    const auto lines = ReadAllLines(dir.file("t"));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], longLine);
    EXPECT_EQ(lines[1], "short");
    EXPECT_EQ(lines[2], "last");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], hugeLine);
    EXPECT_EQ(lines[5], "no end");

    testsupport::WriteFile(dir.file("empty"), "");
    EXPECT_TRUE(ReadAllLines(dir.file("empty")).empty());

    // From an offset on, leaving the descriptor's own position alone.
    OpenedFile f = OpenRegularForRead(dir.file("t"));
    LineReader fromShort(f.fd.get(), dir.file("t"), longLine.size() + 2);
    std::string line;
    ASSERT_TRUE(fromShort.next(line));
    EXPECT_EQ(line, "short");
    EXPECT_EQ(fromShort.offset(), longLine.size() + 8);
    EXPECT_EQ(::lseek(f.fd.get(), 0, SEEK_CUR), 0);

    const auto inMemory = SplitLines("a\r\nb\nc");
    EXPECT_EQ(inMemory, (std::vector<std::string_view>{"a", "b", "c"}));
}

TEST(LineReader, ViewsAreTheSameLinesAcrossBlockEdges) {
    // A CR LF split by a block edge, a line ending on one and a line spanning two.
    testsupport::TempDir dir;
    const std::string text = std::string(kIoBlockSize - 1, 'a') + "\r\n" +
                             std::string(kIoBlockSize - 2, 'b') + "\n" +
                             std::string(kIoBlockSize + 3, 'c') + "\nend";
    testsupport::WriteFile(dir.file("t"), text);
    OpenedFile f = OpenRegularForRead(dir.file("t"));
    LineReader reader(f.fd.get(), dir.file("t"));
    std::vector<std::string> lines;
    std::vector<uint64_t> starts;
    std::string_view line;
    for (uint64_t start = reader.offset(); reader.next(line); start = reader.offset()) {
        lines.emplace_back(line);
        starts.push_back(start);
    }
    EXPECT_EQ(lines, ReadAllLines(dir.file("t")));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], std::string(kIoBlockSize - 1, 'a'));
    EXPECT_EQ(lines[3], "end");
    EXPECT_EQ(starts[1], kIoBlockSize + 1);
    EXPECT_EQ(starts[3], text.size() - 3);
    EXPECT_EQ(reader.offset(), text.size());
}

TEST(RecordText, FieldsSplitAndJoin) {
    const std::string line = JoinFieldsTerminated({"/a/b", "abc", "", "7"});
    EXPECT_EQ(line, "/a/b\x7F"
                    "abc\x7F\x7F"
                    "7\x7F");
    EXPECT_EQ(SplitFields(line), (std::vector<std::string_view>{"/a/b", "abc", "", "7"}));
    EXPECT_EQ(FieldAt(line, 1), "abc");
    EXPECT_EQ(FieldAt(line, 3), "7");
    EXPECT_EQ(FieldAt(line, 9), "");
    EXPECT_EQ(JoinFieldsSeparated({"p", "N", "112.00", "100"}), "p\x7FN\x7F"
                                                                "112.00\x7F"
                                                                "100");
}

TEST(RecordText, EscapedNamesCannotSplitAFieldOrALine) {
    const std::string name = std::string("/tmp/evil\nname\x7Fwith%25 and\r\x01 ") + "\xC3\xA9";
    const std::string escaped = EscapeRecordText(name);
    EXPECT_EQ(escaped.find('\n'), std::string::npos);
    EXPECT_EQ(escaped.find('\r'), std::string::npos);
    EXPECT_EQ(escaped.find('\x7F'), std::string::npos);
    EXPECT_EQ(escaped, "/tmp/evil%0Aname%7Fwith%2525 and%0D%01 \xC3\xA9");
    EXPECT_EQ(UnescapeRecordText(escaped), name);
    EXPECT_EQ(EscapeRecordText("/usr/share/plain name.txt"), "/usr/share/plain name.txt");
    EXPECT_EQ(UnescapeRecordText("100%"), "100%");
    EXPECT_EQ(UnescapeRecordText("%zz%4"), "%zz%4");
}

// Shown, an escaped name reads as it is on the disk, its control characters as their pictures;
// what was not escaped stays, line ends included.
TEST(RecordText, ShownTextDecodesNamesAndDrawsTheirControlCharacters) {
    EXPECT_EQ(ShownRecordText("one 100%25.txt\r\n"), "one 100%.txt\r\n");
    EXPECT_EQ(ShownRecordText("a%0D%0Ab%00%1F%7F%09c"), "a\u240D\u240Ab\u2400\u241F\u2421\u2409c");
    EXPECT_EQ(ShownRecordText("\xC3\xA9 %zz%4%"), "\xC3\xA9 %zz%4%");
    const std::string name = std::string("/tmp/evil\nname\x7Fwith%25 and\r\x01 ");
    EXPECT_LE(ShownRecordText(EscapeRecordText(name)).size(), EscapeRecordText(name).size());
}

// What the escaper writes reads as escaped text; a stray control byte or a broken escape does
// not, and a path field must be absolute.
TEST(RecordText, OnlyWhatTheEscaperWritesReadsAsEscapedText) {
    for (const std::string& name : {std::string("/a/b c"), std::string("/x\n\x7F%\r\x01\xC3\xA9"),
                                    std::string("/"), std::string("/%")})
        EXPECT_TRUE(IsEscapedAbsolutePath(EscapeRecordText(name))) << name;
    EXPECT_TRUE(IsEscapedRecordText(""));
    EXPECT_TRUE(IsEscapedRecordText("Owning Group 4242"));
    for (const std::string& bad :
         {std::string("/a\nb"), std::string("/a\x7F"), std::string("/a\0b", 4),
          std::string("/100%"), std::string("/%4"), std::string("/%zz"), std::string("/%0a"),
          std::string("/a\tb")})
        EXPECT_FALSE(IsEscapedRecordText(bad)) << bad;
    EXPECT_FALSE(IsEscapedAbsolutePath("relative/path"));
    EXPECT_FALSE(IsEscapedAbsolutePath(""));
}

// A report's lines read as far as they end as its writer ends them and its reader takes them;
// the count is of every line of the text.
TEST(RecordText, ReportLinesReadAsFarAsTheyRead) {
    const auto upToX = [](std::string_view raw) -> std::optional<std::string> {
        if (raw.starts_with("x"))
            return std::nullopt;
        return std::string(raw);
    };
    const struct {
        const char* name;
        std::string text;
        ReportLineEnds ends;
        std::vector<std::string> lines;
        size_t count;
    } cases[] = {
        {"empty", "", ReportLineEnds::AnyLineFeed, {}, 0},
        {"both line ends", "a\x7F\r\nb\x7F\n", ReportLineEnds::AnyLineFeed, {"a\x7F", "b\x7F"}, 2},
        {"last line without its end",
         "a\x7F\nb\x7F",
         ReportLineEnds::AnyLineFeed,
         {"a\x7F", "b\x7F"},
         2},
        {"the reader refuses one",
         "a\x7F\nx\x7F\nc\x7F\n",
         ReportLineEnds::AnyLineFeed,
         {"a\x7F"},
         3},
        {"a field not ended", "a\x7F\nb\nc\x7F\n", ReportLineEnds::AnyLineFeed, {"a\x7F"}, 3},
        {"blank line", "a\x7F\n\nc\x7F\n", ReportLineEnds::AnyLineFeed, {"a\x7F"}, 3},
        {"CR LF where LF alone ends lines",
         "a\x7F\nb\x7F\r\n",
         ReportLineEnds::LineFeedOnly,
         {"a\x7F"},
         2},
        {"last line without the LF it needs",
         "a\x7F\nb\x7F",
         ReportLineEnds::LineFeedOnly,
         {"a\x7F"},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReportLines<std::string> read = ReadReportLines<std::string>(c.text, upToX, c.ends);
        EXPECT_EQ(read.lines, c.lines);
        EXPECT_EQ(read.count, c.count);
        EXPECT_EQ(read.whole(), c.lines.size() == c.count);

        // Read a piece at a time, however the pieces cut it, a page of the lines reads as the
        // text read whole, and keeps its own lines only.
        for (const size_t pieceSize : {size_t{1}, size_t{2}, size_t{5}, c.text.size() + 1}) {
            SCOPED_TRACE(pieceSize);
            for (const size_t first : {size_t{0}, size_t{1}}) {
                ReportPage<std::string> page(upToX, c.ends, first, 1);
                PieceLines pieces(
                    [&](std::string_view piece, bool lineFeed) { page.take(piece, lineFeed); });
                for (size_t at = 0; at < c.text.size(); at += pieceSize)
                    pieces.push(std::string_view(c.text).substr(at, pieceSize));
                pieces.finish();
                EXPECT_EQ(page.counts().count, c.count);
                EXPECT_EQ(page.counts().readable, c.lines.size());
                EXPECT_TRUE(page.counts().text);
                const std::vector<std::string> kept(
                    c.lines.begin() + static_cast<ptrdiff_t>(std::min(first, c.lines.size())),
                    c.lines.begin() + static_cast<ptrdiff_t>(std::min(first + 1, c.lines.size())));
                EXPECT_EQ(page.lines(), kept);
            }
        }
    }
}

// Stored text is UTF-8 with no control byte but the separator and the line ends, as every writer
// leaves it; the bytes of a spoiled block are not. The writer escapes each byte of a name that is
// no UTF-8, and the name decodes as it was.
TEST(RecordText, StoredTextIsUtf8WithoutControlBytes) {
    // A report read a line at a time judges its text alike.
    const auto textOfLines = [](const std::string& text) {
        ReportPage<std::string_view> page([](std::string_view raw) { return raw; },
                                          ReportLineEnds::AnyLineFeed, 0, 0);
        PieceLines pieces(
            [&](std::string_view piece, bool lineFeed) { page.take(piece, lineFeed); });
        pieces.push(text);
        pieces.finish();
        return page.counts().text;
    };
    for (const std::string& text : {std::string(""),
                                    std::string("/a\x7F"
                                                "A\x7F\r\n"),
                                    std::string("HKEY_USERS\\x\x7F\n"),
                                    std::string("/caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\x7F\n"),
                                    std::string("a\r"), std::string("kept\r\r\n")}) {
        EXPECT_TRUE(IsStoredText(text)) << EscapeRecordText(text);
        EXPECT_TRUE(textOfLines(text)) << EscapeRecordText(text);
    }
    for (const std::string& text :
         {std::string("/a\tb\n"), std::string("a\0b", 3), std::string("a\rb\n"),
          std::string("\xC3(\n"), std::string("\xC0\xAF\n"), std::string("\xE0\x80\xAF\n"),
          std::string("\xED\xA0\x80\n"), std::string("\xF4\x90\x80\x80\n"),
          std::string("\xF8\x88\x80\x80\x80\n"), std::string("\xE2\x82"), std::string("\x80\n")}) {
        EXPECT_FALSE(IsStoredText(text)) << EscapeRecordText(text);
        EXPECT_FALSE(textOfLines(text)) << EscapeRecordText(text);
    }

    // A long line is judged eight bytes at a time: one byte that spoils it is found wherever it
    // stands, and the bytes at the edges of the plain ones pass wherever they stand.
    const std::string line = std::string(37, 'x') + "\r\r\n";
    for (size_t at = 0; at < 37; ++at) {
        for (const char bad : {'\0', '\t', '\x1F', '\x80', '\xFF'}) {
            std::string spoilt = line;
            spoilt[at] = bad;
            EXPECT_FALSE(IsStoredText(spoilt)) << at << " " << int(bad);
        }
        for (const std::string_view good : {" ", "~", "\x7F", "\xC3\xA9"}) {
            std::string kept = line;
            kept.replace(at, good.size(), good);
            EXPECT_TRUE(IsStoredText(kept)) << at << " " << EscapeRecordText(good);
        }
    }

    const std::string name = "/caf\xE9 \xC3\xA9\xE2\x82 \xF0\x9F\x98\x80\xC0\xAF 100%\n";
    const std::string written = Utf8RecordText(EscapeRecordText(name));
    EXPECT_EQ(written, "/caf%E9 \xC3\xA9%E2%82 \xF0\x9F\x98\x80%C0%AF 100%25%0A");
    EXPECT_TRUE(IsStoredText(written));
    EXPECT_EQ(UnescapeRecordText(written), name);
}

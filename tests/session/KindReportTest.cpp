/*
 * Checks how a report's path and kind are tied together, and how its text is stored. A current
 * report gets its name from the folder and the kind, while a saved one reveals its kind by the
 * last letter of its path. The second test writes a report under a key, reads it back and then
 * looks at the folder itself for traces of plain text.
 */
#include "session/KindReport.h"

#include "support/FixtureTree.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

using session::Kind;
using session::KindReport;

TEST(KindReport, NamesFollowTheKind) {
    // The folder is put straight in front of the name, so it must end with a slash.
    EXPECT_EQ(KindReport::Current("/inst/", Kind::FileContents).path(), "/inst/FileChk084261495k");
    EXPECT_EQ(KindReport::Current("/inst/", Kind::Services).path(), "/inst/ServsChk084261495k");
    EXPECT_EQ(session::CurrentReportFiles("/i/"),
              (std::vector<std::string>{"/i/FileChk084261495k", "/i/DirChk084261495k",
                                        "/i/PermsChk084261495k", "/i/RegChk084261495k",
                                        "/i/ServsChk084261495k"}));
    // Without a folder there are no paths, rather than bare file names.
    EXPECT_TRUE(session::CurrentReportFiles("").empty());

    // Only the last character counts, and its case matters: F is a kind, f is not. An unknown
    // letter or an empty path gives no report.
    const std::pair<std::string, std::optional<Kind>> saved[] = {
        {"/saved/monday F", Kind::FileContents}, {"/saved/mondayD", Kind::DirectoryStructure},
        {"/saved/mondayP", Kind::Permissions},   {"/saved/mondayR", Kind::Registry},
        {"/saved/mondayS", Kind::Services},      {"/saved/mondayf", std::nullopt},
        {"/saved/mondayC", std::nullopt},        {"", std::nullopt},
    };
    for (const auto& [path, kind] : saved) {
        SCOPED_TRACE(path);
        const std::optional<KindReport> report = KindReport::Saved(path);
        ASSERT_EQ(report.has_value(), kind.has_value());
        if (report) {
            EXPECT_EQ(report->kind(), *kind);
            EXPECT_EQ(report->path(), path);
        }
    }
}

TEST(KindReport, WhatIsWrittenReadsBackAndNoPlainCopyIsLeft) {
    testsupport::TempDir dir;
    testsupport::ScriptedPrompter prompter;
    const crypto::FileKey key = crypto::DeriveFileKey("report password");
    const session::StoreContext store{key, crypto::IndexIv(), prompter};
    const KindReport report = KindReport::Current(dir.path() + "/", Kind::Registry);
    EXPECT_FALSE(report.exists());
    // A report not yet written is told by this flag.
    EXPECT_TRUE(report.read(store).missing);

    // The literals are split because a hex escape takes in every hex digit after it: "\x7F"
    // followed directly by "A" would be read as one escape.
    const std::string text = "HKEY_USERS\\a\x7F"
                             "REG_SZ\x7F"
                             "x\x7F"
                             "A\x7F\r\n";
    report.write(text, store);
    EXPECT_TRUE(report.exists());
    const KindReport::Text back = report.read(store);
    EXPECT_FALSE(back.missing);
    EXPECT_EQ(back.text, text);
    // The bytes on disk must not contain the text as written.
    EXPECT_EQ(testsupport::ReadFile(report.path()).find("HKEY_USERS"), std::string::npos);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"RegChk084261495k"}) << "no plain copy beside it";
}

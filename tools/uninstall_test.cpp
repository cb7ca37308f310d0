/*
 * Tests the uninstaller in two layers: the data file parser against a table of contents, and whole
 * runs of RunUninstall over an installation built by hand in a temporary folder. Each run queues
 * the user's answer for the headless boxes, then checks the exit status, the text of the last box
 * and which files and folders remain. The fixture rebuilds the tree before every test. On builds
 * other than Windows the paths start at "C:", KVSETUP_ROOT names the temporary folder, and a
 * drive_c folder is made there.
 */
#include "tools/uninstall.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/system_test_support.h"
#include "platform/ui.h"
#include "tests/support/temp_dir.h"

namespace dravunel {
namespace {

using platform::DirectoryExists;
using platform::FileExists;
using platform::JoinPath;

TEST(ParseUninstallDataTest, HeaderTextsAndPaths) {
  // The cases cover CRLF and bare LF endings, skipped empty and blank lines, "C:\A.TXT" dropped
  // after "C:\a.txt" as a duplicate that differs only in case, an empty question, a header whose
  // fourth text lacks its "|", empty content, and a header that is not on the first line.
  struct Case {
    const char* content;
    bool ok;
    const char* question;
    std::vector<std::string> paths;
  } cases[] = {
      {"Cap|Ask?|Done.|Left:|\r\nC:\\a.txt\r\nC:\\b\\c.txt\r\n", true, "Ask?", {"C:\\a.txt", "C:\\b\\c.txt"}},
      {"Cap|Ask?|Done.|Left:|\nC:\\a.txt\n\n  \nC:\\A.TXT\nC:\\d.txt", true, "Ask?", {"C:\\a.txt", "C:\\d.txt"}},
      {"Cap||Done.|Left:|", true, "", {}},
      {"Cap|Ask?|Done.|Left:\r\nC:\\a.txt\r\n", false, "", {}},  // the fourth text has no "|"
      {"", false, "", {}},
      {"\r\nCap|Ask?|Done.|Left:|\r\n", false, "", {}},  // the header must be the first line
  };
  for (const Case& c : cases) {
    UninstallData data;
    EXPECT_EQ(ParseUninstallData(c.content, &data), c.ok) << c.content;
    // On failure only the result is promised, so the fields are not checked.
    if (!c.ok) continue;
    EXPECT_EQ(data.caption, "Cap");
    EXPECT_EQ(data.question, c.question);
    EXPECT_EQ(data.done_text, "Done.");
    EXPECT_EQ(data.left_text, "Left:");
    EXPECT_EQ(data.paths, c.paths) << c.content;
  }
}

// An installation made by hand: the folder of "Kavrino 4" with base files and
// installed files, its UNINST folder with the data file, and a program group
// in a folder of its own.
class UninstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Quiet headless boxes stay on for the whole test; TearDown switches them off again.
    platform::SetHeadlessQuiet(true);
#ifndef _WIN32
    ASSERT_TRUE(platform::ForceDirectories(temp_ / "drive_c"));
#endif
    // These files are in no list, so every test can check that they survive.
    for (const char* f : {"results.dat", "LIB\\KV4_.txt", "Notes\\mine.txt"}) Make(Install(f));
    for (const std::string& f : listed_) Make(f);
    // A read-only listed file proves that the uninstaller deletes read-only files too.
    ASSERT_TRUE(platform::WriteFileAttributes(Install("Notes\\n.txt"), platform::kAttrReadOnly));
  }
  void TearDown() override { platform::SetHeadlessQuiet(false); }

  std::string Base() const {
#ifdef _WIN32
    // On Windows the tree is made in the real temporary folder.
    return temp_.path();
#else
    // Elsewhere "C:" keeps the paths in the "X:\..." form that RunUninstall takes as full paths.
    return "C:";
#endif
  }
  // "Kavrino 4" is the installation folder: it holds UNINST, the folder of the data file, so
  // everything below it may go but the folder itself stays.
  std::string Install(std::string_view rel) const { return JoinPath(JoinPath(Base(), "Kavrino 4"), rel); }
  // The group lies outside the installation, so only its own folder may go and Menu\Programs must
  // stay.
  std::string Group() const { return JoinPath(Base(), "Menu\\Programs\\KV for STL"); }
  std::string DataFile() const { return Install("UNINST\\kvforstl1_0.log"); }

  void Make(const std::string& path) {
    // Paths here always use '\', so the parent is everything before the last backslash.
    ASSERT_TRUE(platform::ForceDirectories(path.substr(0, path.find_last_of('\\'))));
    ASSERT_TRUE(kvtest::WriteBytes(path, "x")) << path;
  }
  // The data file: header, then the lines given, CRLF.
  void WriteData(const std::vector<std::string>& lines) {
    // header_ already ends with the fourth "|".
    std::string content = header_ + "\r\n";
    for (const std::string& line : lines) content += line + "\r\n";
    ASSERT_TRUE(kvtest::WriteBytes(DataFile(), content));
  }

  kvtest::TempDir temp_;
#ifndef _WIN32
  // Declared after temp_, so temp_ is built first and its path exists when the variable is set.
  kvtest::ScopedEnv root_{"KVSETUP_ROOT", platform::HostPath(temp_.path())};
#endif
  // The data file is ANSI text, so the header and the expected box texts are compared in CP1251.
  const std::string header_ = platform::Utf8ToCp1251(
      "Удаление KV for STL|Удалить задачник KV for STL и связанные с ним компоненты?|"
      "Задачник KV for STL полностью удален.|Задачник KV for STL удален, за исключением следующих файлов:|");
  // Covers a deep chain of folders, a file next to a base file in LIB, the read-only file, a
  // shortcut in UNINST and the shortcut in the program group.
  const std::vector<std::string> listed_ = {
      Install("KVforSTL\\readme.txt"),     Install("KVforSTL\\Tasks\\Vector1.cpp"),
      Install("KVforSTL\\Deep\\A\\B\\x.txt"), Install("LIB\\kvstl.h"),
      Install("Notes\\n.txt"),             Install("UNINST\\KVforSTLUninstall.lnk"),
      JoinPath(Group(), "KV for STL Uninstall.lnk"),
  };
};

TEST_F(UninstallTest, YesDeletesTheListedFilesAndTheFoldersLeftEmpty) {
  std::vector<std::string> lines = listed_;
  // A file that is already gone does not count as left: the run still ends with kDone.
  lines.push_back(Install("KVforSTL\\gone already.txt"));
  lines.push_back(platform::LowerCp1251(Install("LIB\\kvstl.h")));  // merged from an earlier run
  WriteData(lines);
  platform::QueueAnswer(platform::ModalResult::kYes);
  const int asked = platform::HeadlessQuestionCount();
  EXPECT_EQ(RunUninstall(DataFile()), kDone);
  // Two boxes: the question, then the report.
  EXPECT_EQ(platform::HeadlessQuestionCount(), asked + 2);  // the question, then the report
  EXPECT_EQ(platform::LastHeadlessMessage(), platform::Utf8ToCp1251("Задачник KV for STL полностью удален."));

  for (const std::string& f : listed_) EXPECT_FALSE(FileExists(f)) << f;
  EXPECT_FALSE(FileExists(DataFile()));
  // KVforSTL empties down through Deep\A\B, and UNINST empties once the data file itself is
  // deleted.
  for (const char* gone : {"KVforSTL", "UNINST"}) EXPECT_FALSE(DirectoryExists(Install(gone))) << gone;
  EXPECT_FALSE(DirectoryExists(Group()));
  // What was there before, or holds other files, stays.
  for (const char* kept : {"results.dat", "LIB\\KV4_.txt", "Notes\\mine.txt"}) EXPECT_TRUE(FileExists(Install(kept)));
  EXPECT_TRUE(DirectoryExists(JoinPath(Base(), "Menu\\Programs")));  // empty, but not below the installation
}

TEST_F(UninstallTest, NoTouchesNothing) {
  WriteData(listed_);
  platform::QueueAnswer(platform::ModalResult::kNo);
  EXPECT_EQ(RunUninstall(DataFile()), kDeclined);
  EXPECT_EQ(platform::LastHeadlessMessage(),
            platform::Utf8ToCp1251("Удалить задачник KV for STL и связанные с ним компоненты?"));
  for (const std::string& f : listed_) EXPECT_TRUE(FileExists(f)) << f;
  EXPECT_TRUE(FileExists(DataFile()));
}

TEST_F(UninstallTest, WhatCannotBeDeletedIsListedAndTheDataFileKept) {
  std::vector<std::string> lines = listed_;
  // A folder path cannot be deleted as a file, and the user's mine.txt keeps the folder in place.
  lines.push_back(Install("Notes"));  // a folder with a file of the user's
  // Not a full path, so it is reported and never deleted.
  lines.push_back("relative\\name.txt");
#ifdef _WIN32
  // A file another program holds open without sharing its deletion.
  Make(Install("KVforSTL\\held.txt"));
  lines.push_back(Install("KVforSTL\\held.txt"));
  platform::FileError error;
  // The read handle stays open until the end of the test, so the file cannot be deleted during the
  // run.
  platform::File held = platform::File::Open(Install("KVforSTL\\held.txt"), platform::OpenMode::kRead, &error);
  ASSERT_TRUE(held.IsOpen());
#endif
  WriteData(lines);
  platform::QueueAnswer(platform::ModalResult::kYes);
  EXPECT_EQ(RunUninstall(DataFile()), kFilesLeft);
  // Files in list order, then the folders.
  std::string expected =
      platform::Utf8ToCp1251("Задачник KV for STL удален, за исключением следующих файлов:") +
      "\r\nrelative\\name.txt\r\n";
#ifdef _WIN32
  expected += Install("KVforSTL\\held.txt") + "\r\n";
#endif
  // Folders come last, with no CRLF after the final line.
  expected += Install("Notes");
  EXPECT_EQ(platform::LastHeadlessMessage(), expected);
  for (const std::string& f : listed_) EXPECT_FALSE(FileExists(f)) << f;
  EXPECT_TRUE(FileExists(Install("Notes\\mine.txt")));
  EXPECT_TRUE(FileExists(DataFile()));  // kept for another run
  // Folders emptied by the run go even when other files remain.
  EXPECT_FALSE(DirectoryExists(Install("KVforSTL\\Tasks")));
}

TEST_F(UninstallTest, AnUnreadableDataFileAsksNothingAndDeletesNothing) {
  const int asked = platform::HeadlessQuestionCount();
  EXPECT_EQ(RunUninstall(Install("UNINST\\missing.log")), kUnreadable);
  // The box that names the missing file is the only one; no question is asked.
  EXPECT_EQ(platform::HeadlessQuestionCount(), asked + 1);  // the error box only
  EXPECT_NE(platform::LastHeadlessMessage().find("missing.log"), std::string::npos);

  // A header with only three texts cannot be parsed, so nothing is deleted.
  ASSERT_TRUE(kvtest::WriteBytes(DataFile(), "Cap|Ask?|Done.\r\n" + listed_[0] + "\r\n"));
  EXPECT_EQ(RunUninstall(DataFile()), kUnreadable);
  EXPECT_TRUE(FileExists(listed_[0]));
  EXPECT_TRUE(FileExists(DataFile()));
}

}  // namespace
}  // namespace dravunel

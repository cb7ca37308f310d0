/*
 * Tests the pure rules behind an installation: %STARTDIR% expansion, which stored paths are
 * skipped, treated as system files, preserved or accepted as safe, the line format and merge of
 * the uninstall data, and the report text built from ReportParts. The report tests depend on
 * messages and the product definition being filled for a chosen language first, which the fixture
 * does before each test.
 */
#include "engine/install_rules.h"

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/messages.h"
#include "app/product.h"
#include "app/text_format.h"

namespace engine {
namespace {

// Each %STARTDIR%, in any case, becomes the source folder. A bare drive gets a backslash: "E:"
// becomes "E:\", and the text's own "\a" follows, giving "E:\\a".
TEST(ExpandStartDirTest, Cases) {
  struct Case {
    const char* text;
    const char* source;
    const char* want;
  } cases[] = {
      {"%STARTDIR%\\a", "E:", "E:\\\\a"},  // a drive gets its backslash
      {"%startdir%\\a", "E:\\Setup", "E:\\Setup\\a"},
      {"x %StartDir% y %STARTDIR%", "D:\\S", "x D:\\S y D:\\S"},
      {"no macro", "D:\\S", "no macro"},
      {"%STARTDIR%", "C:\\%STARTDIR%", "C:\\%STARTDIR%"},  // inserted text is not expanded again
  };
  // Streaming the input text makes a failing case name itself.
  for (const Case& c : cases) EXPECT_EQ(ExpandStartDir(c.text, c.source), c.want) << c.text;
}

// IsSkippedDir looks only at the first folder of a path, trimmed and case-folded. So DELPHI7 below
// VCNET3 is not skipped, and an empty path never is. IsSystemPath likewise needs SYSTEM to be the
// whole first folder.
TEST(PlacingRulesTest, SkippedSystemKv4AndPreserved) {
  const std::vector<std::string> excluded = {"DELPHI7"};
  EXPECT_TRUE(IsSkippedDir("DELPHI7", excluded));
  EXPECT_TRUE(IsSkippedDir("delphi7\\sub", excluded));
  EXPECT_TRUE(IsSkippedDir(" Delphi7 \\sub", excluded));
  EXPECT_FALSE(IsSkippedDir("VCNET3\\DELPHI7", excluded));
  EXPECT_FALSE(IsSkippedDir("", excluded));

  EXPECT_TRUE(IsSystemPath("SYSTEM\\x.exe"));
  EXPECT_TRUE(IsSystemPath("system\\x.exe"));
  EXPECT_FALSE(IsSystemPath("SYSTEMX\\x.exe"));
  EXPECT_FALSE(IsSystemPath("LIB\\SYSTEM\\x.exe"));

  EXPECT_TRUE(IsKV4Dll("C:\\WINDOWS\\system32\\kv4.dll"));
  EXPECT_TRUE(IsKV4Dll("C:\\w\\Kv4Tools.Dll"));
  EXPECT_FALSE(IsKV4Dll("C:\\w\\kv4x.dll"));

  const std::vector<std::string> preserved = {"RESULTS.DAT", "KV.INI"};
  EXPECT_FALSE(IsReplaceable("results.dat", preserved));
  // Preserved names are matched against the full stored path, so a preserved name inside a
  // subfolder is still replaced.
  EXPECT_TRUE(IsReplaceable("LIB\\results.dat", preserved));  // the full stored path counts
  EXPECT_TRUE(IsReplaceable("other.dat", preserved));
}

TEST(PlacingRulesTest, SafeStoredPaths) {
  for (const char* good : {"a.txt", "LIB\\a.dll", "A\\B\\C\\d"}) EXPECT_TRUE(IsSafeStoredPath(good)) << good;
  // Rejected forms include: empty, any ".." step, a rooted or drive-qualified path, an empty or
  // "." component, and a forward slash.
  for (const char* bad : {"", "..\\a", "LIB\\..\\..\\a", "\\a", "C:\\a", "C:a", "LIB\\\\a", "LIB\\.\\a", "a/../b"})
    EXPECT_FALSE(IsSafeStoredPath(bad)) << bad;
}

// SplitLines accepts CRLF, LF or CR. A final terminator adds no empty line, but inner empty lines
// are kept. JoinLines ends every line with CRLF.
TEST(UninstallDataTest, SplitAndJoin) {
  EXPECT_EQ(JoinLines({"a", "b"}), "a\r\nb\r\n");
  EXPECT_EQ(SplitLines("a\r\nb\r\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SplitLines("a\nb\rc"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(SplitLines("a\r\n\r\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(SplitLines("").empty());
}

// The run's header replaces the earlier one. Earlier lines stay in their earlier spelling. A run
// line is added only when no case-folded match is already present, so kvstl.dll and NEW.TXT are
// dropped.
TEST(UninstallDataTest, MergeKeepsEarlierLinesAndFoldsCase) {
  const std::vector<std::string> earlier = {"old header|", "C:\\KV4\\LIB\\KVSTL.DLL", "C:\\KV4\\old.txt"};
  const std::vector<std::string> run = {"new header|", "C:\\KV4\\LIB\\kvstl.dll", "C:\\KV4\\new.txt",
                                        "C:\\KV4\\NEW.TXT"};
  EXPECT_EQ(MergeUninstallData(earlier, run),
            (std::vector<std::string>{"new header|", "C:\\KV4\\LIB\\KVSTL.DLL", "C:\\KV4\\old.txt",
                                      "C:\\KV4\\new.txt"}));
  // An empty earlier file gets the header.
  EXPECT_EQ(MergeUninstallData({}, run),
            (std::vector<std::string>{"new header|", "C:\\KV4\\LIB\\kvstl.dll", "C:\\KV4\\new.txt"}));
}

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kvtest::UseLanguage("en");
    app::FillMessages();
    app::FillProductDefinition();
  }
};

TEST_F(ReportTest, SuccessWithShortcuts) {
  ReportParts p;
  p.shortcuts_in_group = true;
  EXPECT_EQ(ReportText(p),
            "The KV for STL system is installed successfully.\r\n"
            "Shortcuts of the KV for STL system are placed in the \"KV for STL\" program group of the Start Menu.");
  p.shortcuts_in_group = false;
  EXPECT_EQ(ReportText(p), "The KV for STL system is installed successfully.");
}

// FailureBlock turns the list's trailing ", " into "." under its heading. Any block changes
// "installed successfully" to "installed" and adds the two advice lines.
TEST_F(ReportTest, OneFileNotUpdatedGivesSixLines) {
  ReportParts p;
  p.update_block = FailureBlock(app::MsgFilesNotUpdated, "\"C:\\KV4\\LIB\\kvstl.dll\", ");
  p.shortcuts_in_group = true;
  EXPECT_TRUE(HadProblems(p));
  EXPECT_EQ(ReportText(p),
            "The KV for STL system is installed.\r\n"
            "Shortcuts of the KV for STL system are placed in the \"KV for STL\" program group of the Start Menu.\r\n"
            "Could not update the following files: \r\n"
            "\"C:\\KV4\\LIB\\kvstl.dll\".\r\n"
            "These problems may lead to an unproper work of KV for STL.\r\n"
            "We recommend to you to reload your computer and repeat the installation of the KV for STL system.");
}

// A group failure drops the shortcut failure block and the shortcut-placement line, even with
// shortcuts_in_group set.
TEST_F(ReportTest, GroupFailureLeavesOutShortcutFailures) {
  ReportParts p;
  p.create_block = FailureBlock(app::MsgFilesNotCreated, "\"a\", \"b\", ");
  p.group_failure = app::Format(app::MsgGroupFailed, {ReportGroupName()}) + "\r\n";
  p.shortcut_block = FailureBlock(app::MsgShortcutsNotCreated, "\"s\", ");
  p.shortcuts_in_group = true;
  EXPECT_EQ(ReportText(p),
            "The KV for STL system is installed.\r\n"
            "Could not create the following files: \r\n\"a\", \"b\".\r\n"
            "Could not create the \"KV for STL\" program group.\r\n"
            "These problems may lead to an unproper work of KV for STL.\r\n"
            "We recommend to you to reload your computer and repeat the installation of the KV for STL system.");
}

TEST_F(ReportTest, RussianSuccess) {
  // Language is switched inside the test, so messages and product data are filled again. The
  // expected text is compared as CP1251 bytes.
  kvtest::UseLanguage("ru");
  app::FillMessages();
  app::FillProductDefinition();
  ReportParts p;
  EXPECT_EQ(ReportText(p), app::Cp1251("Установка задачника KV for STL успешно завершена."));
}

}  // namespace
}  // namespace engine

/*
 * Tests run the install engine from start to end on a simulated machine, using a headless view, a
 * scripted message-box UI and a test environment that records registry writes, started programs
 * and moves of open files. SetUp prepares every fixture test with setup.dat and the installed base
 * package; Run() then builds a fresh InstallRun, calls FormShow once and requires the view to end
 * terminated. Checks cover the placed files, the uninstall data file, the shortcuts read back from
 * disk, the message boxes and the report. Rollback cases compare a MachineState snapshot taken
 * before the run with one taken after it. Global app settings are changed before a run to steer
 * it, and a few platform-only tests cover renames scheduled for the next start and a tree delete
 * that must not follow links.
 */
#include "engine/install_run.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "app/file_names.h"
#include "app/folders.h"
#include "app/install_state.h"
#include "app/product.h"
#include "app/setup_config.h"
#include "app/test_product.h"
#include "engine/engine_test_support.h"
#include "engine/install_rules.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tests/support/temp_dir.h"
#include "unzip/reader_test_util.h"

namespace engine {
namespace {

using kvtest::LinkIs;
using kvtest::ReadAll;
using kvtest::WriteAll;

// The first line of every data file the tests expect: four fields, each ended by '|'. A merge
// replaces an earlier header with this one and keeps the lines that follow it.
constexpr char kHeader[] =
    "Uninstall KV for STL|Do you want to uninstall KV for STL?|KV for STL is completely uninstalled.|"
    "KV for STL is uninstalled but the following files are not deleted:|";
// The full success report. With the Start menu off, only its first sentence is expected, and it
// then has no "\r\n" tail.
constexpr char kInstalledOk[] =
    "The KV for STL system is installed successfully.\r\n"
    "Shortcuts of the KV for STL system are placed in the \"KV for STL\" program group of the Start Menu.";
// Closes the report of an InstallOutcome::kInstalledWithProblems run, after the list of what
// failed.
constexpr char kAdvice[] =
    "These problems may lead to an unproper work of KV for STL.\r\n"
    "We recommend to you to reload your computer and repeat the installation of the KV for STL system.";

// Placing order of setup.dat (the system files are not recorded).
const char* const kPlaced[] = {"KVforSTL\\KVforSTL.chm", "KVforSTL\\readme.txt", "KVforSTL\\readme_en.txt",
                               "LIB\\kvstl.dll",         "LIB\\X\\Y\\deep.txt",  "DELPHI7\\kvstl.pas",
                               "VCNET3\\kvstl.h",        "VCNET3\\DELPHI7\\nested.txt", "results.dat",
                               "LIB\\USER3.INI",         "kvstl.txt"};

// Each test gets a fresh machine, environment, scripted UI and view. run_ keeps the last
// InstallRun alive so that a test can read its report() or call FormShow again.
class InstallRunTest : public ::testing::Test {
 protected:
  // The base package is installed before any test runs. Some files it leaves behind are relied on
  // later: results.dat with its base text, and the uninstaller in the system folder that
  // MissingUninstallerDropsOnlyTheStaleShortcuts removes.
  void SetUp() override {
    m_.UseArchives({"setup.dat"});
    m_.InstallBasePackage();
  }

  // A new InstallRun is built on every call, so each Run() starts from a fresh engine. The
  // termination check holds for success and for rollback alike.
  InstallOutcome Run() {
    run_ = std::make_unique<InstallRun>(view_, env_);
    const InstallOutcome outcome = run_->FormShow();
    EXPECT_TRUE(view_.terminated());
    return outcome;
  }

  // Paths use backslashes on every host; the platform layer maps them to host paths.
  std::string I(const std::string& rel) const { return m_.install + "\\" + rel; }
  std::string Group() const { return m_.programs + "\\KV for STL"; }
  // The uninstall data file. Its lines are compared whole through JoinLines.
  std::string DataFile() const { return m_.install + "\\UNINST\\kvforstl1_0.log"; }
  // Returns an empty string when no box was shown, so that a comparison fails cleanly instead of
  // reading past the end.
  std::string LastBox() const { return ui_.boxes.empty() ? std::string() : ui_.boxes.back().text; }

  // The shortcut lines of a full run, in order.
  std::vector<std::string> LinkLines(bool start_menu = true) const {
    // The group's Info and Readme links come first, then the UNINST uninstall link, then the
    // group's Uninstall and Readme (en) links. LinkLines()[2] and [3] are therefore the two
    // uninstall shortcuts.
    std::vector<std::string> lines;
    if (start_menu) lines = {Group() + "\\KV for STL Info.lnk", Group() + "\\KV for STL Readme.lnk"};
    lines.push_back(m_.install + "\\UNINST\\KVforSTLUninstall.lnk");
    if (start_menu) {
      lines.push_back(Group() + "\\KV for STL Uninstall.lnk");
      lines.push_back(Group() + "\\KV for STL Readme (en).lnk");
    }
    return lines;
  }

  // The header, the kPlaced files under the install folder in placing order, then the shortcut
  // lines. On a clean run the data file holds exactly these lines.
  std::vector<std::string> FullList(bool start_menu = true) const {
    std::vector<std::string> lines = {kHeader};
    for (const char* rel : kPlaced) lines.push_back(I(rel));
    for (const std::string& link : LinkLines(start_menu)) lines.push_back(link);
    return lines;
  }

  // The five shortcuts of the product, read back from their files (the
  // group's four only with the Start menu on).
  void ExpectLinks(bool start_menu = true) {
    // Both uninstall shortcuts share these fields: the uninstaller in the system folder, the
    // quoted data-file path as its argument, and the system folder as the working directory.
    const kvtest::LinkFields uninstall{m_.system + "\\dravunel.exe", "\"" + DataFile() + "\"", m_.system};
    EXPECT_TRUE(LinkIs(m_.install + "\\UNINST\\KVforSTLUninstall.lnk", uninstall));
    if (!start_menu) return;
    EXPECT_TRUE(LinkIs(Group() + "\\KV for STL Info.lnk", {I("KVforSTL\\KVforSTL.chm"), "", m_.install}));
    EXPECT_TRUE(LinkIs(Group() + "\\KV for STL Readme.lnk", {I("KVforSTL\\readme.txt"), "", m_.install}));
    EXPECT_TRUE(LinkIs(Group() + "\\KV for STL Uninstall.lnk", uninstall));
    EXPECT_TRUE(LinkIs(Group() + "\\KV for STL Readme (en).lnk", {I("KVforSTL\\readme_en.txt"), "", m_.install}));
  }

  // No kept copy, new data file or work folder anywhere on the drive.
  void ExpectNothingLeft() {
    // Every path on the drive is checked twice: it must contain no "~kv" name, and its upper-case
    // form must not start with KV4\TEMP.
    for (const auto& [path, content] : kvtest::Snapshot(m_.drive)) {
      EXPECT_EQ(path.find("~kv"), std::string::npos) << path;
      EXPECT_NE(app::UpperAscii(path).rfind("KV4\\TEMP", 0), 0u) << path;
    }
  }

  kvtest::Machine m_;
  kvtest::TestEnv env_;
  kvtest::ScriptUi ui_;
  HeadlessInstallView view_;
  std::unique_ptr<InstallRun> run_;
};

TEST_F(InstallRunTest, CleanInstall) {
  EXPECT_EQ(Run(), InstallOutcome::kInstalled);
  for (const char* rel : kPlaced) EXPECT_TRUE(platform::FileExists(I(rel))) << rel;
  // The archive's newer library replaces the one the base package left.
  EXPECT_EQ(ReadAll(I("LIB\\kvstl.dll")), "kvstl library v1.1");
  EXPECT_EQ(ReadAll(I("results.dat")), "results of the package (new)");  // not preserved in this product
  // System files from the archive land in the system folder. kPlaced does not list them.
  EXPECT_EQ(ReadAll(m_.system + "\\kvsys.dll"), "system helper v2");
  EXPECT_EQ(ReadAll(m_.system + "\\kv4.dll"), "kv4 core v4.20");
  EXPECT_EQ(ReadAll(DataFile()), JoinLines(FullList()));
  ExpectLinks();
  // The report, shown because FinalMessage is on.
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(LastBox(), kInstalledOk);
  EXPECT_EQ(ui_.boxes[0].kind, platform::MsgKind::kInformation);
  // The progress bar ends exactly at its maximum.
  EXPECT_EQ(view_.max(), 125);
  EXPECT_EQ(view_.ProgressPosition(), 125);
  // When the run ends, the caption is back to the setup caption and the form is hidden.
  EXPECT_EQ(view_.status(), app::SetupCaption);
  EXPECT_TRUE(view_.hidden());
  // New folders recorded once, in upper case; a two-level one as itself only.
  std::vector<std::string> dirs;
  // app::Dirs holds the folders the run created. The LIB entry keeps the install folder's own
  // case, the later entries are upper case, and LIB\X\Y appears with no separate LIB\X entry.
  for (int i = 0; i < app::DirCount; ++i) dirs.push_back(app::Dirs[i]);
  const std::string up = app::UpperAscii(m_.install);
  EXPECT_EQ(dirs, (std::vector<std::string>{m_.install + "\\LIB", up + "\\KVFORSTL", up + "\\LIB\\X\\Y",
                                            up + "\\DELPHI7", up + "\\VCNET3", up + "\\VCNET3\\DELPHI7"}));
  // No program is started, because RunFile is not set.
  EXPECT_TRUE(env_.started.empty());
  // The seven files of the new folders were moved there while still open.
  EXPECT_EQ(env_.open_moves, 7);
  ExpectNothingLeft();
}

// With FinalMessage off, a success shows no box, yet run_->report() still holds the full text.
TEST_F(InstallRunTest, NoDialogWithoutProblemsWhenFinalMessageIsOff) {
  app::FinalMessage = false;
  EXPECT_EQ(Run(), InstallOutcome::kInstalled);
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(run_->report(), kInstalledOk);
}

// The earlier data file has its own header, an upper-case copy of a line this run also places, a
// file this run does not place, and kvstl.txt.
TEST_F(InstallRunTest, ReinstallMergesIntoAReadOnlyDataFile) {
  const std::string earlier = std::string("old header|\r\n") + app::UpperAscii(I("LIB\\kvstl.dll")) + "\r\n" +
                              I("old.txt") + "\r\n" + I("kvstl.txt") + "\r\n";
  WriteAll(DataFile(), earlier);
  // The data file is read-only, and the run still rewrites it.
  platform::WriteFileAttributes(DataFile(), platform::kAttrReadOnly);
  WriteAll(I("LIB\\kvstl.dll"), "kvstl library v1.0");
  platform::WriteFileAttributes(I("LIB\\kvstl.dll"), platform::kAttrReadOnly);
  // An existing group shortcut with junk content must be overwritten; ExpectLinks reads it back.
  WriteAll(Group() + "\\KV for STL Info.lnk", "a shortcut of the earlier installation");

  EXPECT_EQ(Run(), InstallOutcome::kInstalled);
  ExpectLinks();
  // The expected merge puts the new header first, then the earlier lines in their order and case,
  // then the new lines that were not already present. The upper-case kvstl.dll line counts as the
  // same path as I("LIB\\kvstl.dll"), so that line is not added twice.
  std::vector<std::string> want = {kHeader, app::UpperAscii(I("LIB\\kvstl.dll")), I("old.txt"), I("kvstl.txt")};
  for (const std::string& line : FullList()) {
    if (line != kHeader && line != I("LIB\\kvstl.dll") && line != I("kvstl.txt")) want.push_back(line);
  }
  EXPECT_EQ(ReadAll(DataFile()), JoinLines(want));
  // The read-only file of the earlier run was replaced without a question.
  EXPECT_EQ(ReadAll(I("LIB\\kvstl.dll")), "kvstl library v1.1");
  // Only the success report is shown; no box asks about the read-only file.
  EXPECT_EQ(ui_.boxes.size(), 1u);
  ExpectNothingLeft();
}

// An empty earlier data file yields the same content as a clean install, header included.
TEST_F(InstallRunTest, EmptyEarlierDataFileGetsTheHeader) {
  WriteAll(DataFile(), "");
  EXPECT_EQ(Run(), InstallOutcome::kInstalled);
  EXPECT_EQ(ReadAll(DataFile()), JoinLines(FullList()));
}

TEST_F(InstallRunTest, LockedFileRepeatThenNext) {
  WriteAll(I("LIB\\kvstl.dll"), "in use");
  // HeldFile keeps the file open through env_ until Release(), so any attempt to update it fails.
  kvtest::HeldFile held(env_, I("LIB\\kvstl.dll"));
  int asked = 0;
  // Only Retry+Ignore boxes count. The first gets Retry and the second gets Ignore, which makes
  // asked equal 2; every other box gets OK.
  ui_.answer = [&](const kvtest::ScriptUi::Box& box) {
    if (box.buttons == (platform::kBtnRetry | platform::kBtnIgnore))
      return ++asked == 1 ? platform::ModalResult::kRetry : platform::ModalResult::kIgnore;
    return platform::ModalResult::kOk;
  };
  EXPECT_EQ(Run(), InstallOutcome::kInstalledWithProblems);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(ui_.boxes[0].text,
            "Could not update the \"" + I("LIB\\kvstl.dll") +
                "\" file. It seems likely that the file is used by one of the executing applications. Close all "
                "applications, except the install program, and press the \"Repeat\" button. If file updating fails "
                "again, press the \"Next\" button.");
  EXPECT_EQ(ui_.boxes[0].kind, platform::MsgKind::kWarning);
  // The hold is released before the read so the file can be opened. Its content shows that it was
  // never replaced.
  held.Release();
  EXPECT_EQ(ReadAll(I("LIB\\kvstl.dll")), "in use");
  EXPECT_EQ(LastBox(), "The KV for STL system is installed.\r\n"
                       "Shortcuts of the KV for STL system are placed in the \"KV for STL\" program group of the "
                       "Start Menu.\r\n"
                       "Could not update the following files: \r\n\"" +
                           I("LIB\\kvstl.dll") + "\".\r\n" + kAdvice);
  // A skipped file is left out of the data file; every other line of a full run stays.
  std::vector<std::string> want = FullList();
  want.erase(std::find(want.begin(), want.end(), I("LIB\\kvstl.dll")));
  EXPECT_EQ(ReadAll(DataFile()), JoinLines(want));
  ExpectNothingLeft();
}

TEST_F(InstallRunTest, RepeatAfterTheFileWasReleased) {
  WriteAll(I("LIB\\kvstl.dll"), "in use");
  kvtest::HeldFile held(env_, I("LIB\\kvstl.dll"));
  // Answering the first question releases the hold and asks for a retry, so the second attempt
  // succeeds. That gives 2 boxes: the question and the success report.
  ui_.answer = [&](const kvtest::ScriptUi::Box& box) {
    if (box.buttons & platform::kBtnRetry) {
      held.Release();  // the user closed the program that held it
      return platform::ModalResult::kRetry;
    }
    return platform::ModalResult::kOk;
  };
  EXPECT_EQ(Run(), InstallOutcome::kInstalled);
  EXPECT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ReadAll(I("LIB\\kvstl.dll")), "kvstl library v1.1");
  EXPECT_EQ(LastBox(), kInstalledOk);
}

// Stored date of SYSTEM\kvsys.dll: 2020-01-02 10:30:00; of SYSTEM\kv4.dll 2010-01-01.
constexpr uint32_t Dos(int y, int mo, int d, int h, int mi, int s) {
  return (static_cast<uint32_t>(((y - 1980) << 9) | (mo << 5) | d) << 16) |
         static_cast<uint32_t>((h << 11) | (mi << 5) | (s / 2));
}

// Each case builds its own machine, environment, view and run, so no file or time carries over
// from one case to the next. Only kvsys.dll is compared by date; kv4.dll is replaced whatever its
// date.
TEST_F(InstallRunTest, SystemFilesOlderNewerEqual) {
  struct Case {
    uint32_t existing;
    bool replaced;
  } cases[] = {
      {Dos(2019, 12, 31, 23, 59, 58), true},  // older: replaced
      {Dos(2020, 1, 2, 10, 30, 0), false},    // equal: kept
      {Dos(2020, 1, 2, 10, 30, 2), false},    // newer by one 2-second step: kept
  };
  for (const Case& c : cases) {
    // On a failure, gtest prints the packed time of the current case.
    SCOPED_TRACE(c.existing);
    kvtest::Machine m;
    m.UseArchives({"setup.dat"});
    m.InstallBasePackage();
    WriteAll(m.system + "\\kvsys.dll", "existing");
    platform::SetFileDosTime(m.system + "\\kvsys.dll", c.existing);
    // kv4.dll far newer than the archive's: replaced all the same.
    WriteAll(m.system + "\\KV4.DLL", "existing kv4");
    platform::SetFileDosTime(m.system + "\\KV4.DLL", Dos(2030, 1, 1, 0, 0, 0));
    kvtest::TestEnv env;
    HeadlessInstallView view;
    InstallRun run(view, env);
    EXPECT_EQ(run.FormShow(), InstallOutcome::kInstalled);
    EXPECT_EQ(ReadAll(m.system + "\\kvsys.dll"), c.replaced ? "system helper v2" : "existing");
    EXPECT_EQ(ReadAll(m.system + "\\kv4.dll"), "kv4 core v4.20");
    // System files are never recorded.
    EXPECT_EQ(ReadAll(m.install + "\\UNINST\\kvforstl1_0.log").find("system32"), std::string::npos);
  }
}

TEST_F(InstallRunTest, ExcludedFoldersAreLeftOut) {
  // Only a top-level folder with this name is excluded. VCNET3\DELPHI7 is still installed.
  app::ExcludedFolders = {"DELPHI7"};
  EXPECT_EQ(Run(), InstallOutcome::kInstalled);
  EXPECT_FALSE(platform::FileExists(I("DELPHI7\\kvstl.pas")));
  EXPECT_FALSE(platform::DirectoryExists(I("DELPHI7")));
  EXPECT_TRUE(platform::FileExists(I("VCNET3\\DELPHI7\\nested.txt")));  // deeper folder of that name
  std::vector<std::string> want = FullList();
  // The excluded file is missing from the data file, and so is its folder; nothing else changes.
  want.erase(std::find(want.begin(), want.end(), I("DELPHI7\\kvstl.pas")));
  EXPECT_EQ(ReadAll(DataFile()), JoinLines(want));
  ExpectNothingLeft();
}

TEST_F(InstallRunTest, PreservedNamesKeepTheirFilesAndAreRecorded) {
  // The test requires an empty string back, which it takes as the setting being accepted.
  EXPECT_EQ(app::ApplyTestProduct("PreserveFileCount=4"), "");
  EXPECT_EQ(Run(), InstallOutcome::kInstalled);
  // The preserved results.dat keeps the base package's text.
  EXPECT_EQ(ReadAll(I("results.dat")), "base package: results.dat");     // RESULTS.DAT kept
  // The preserved name LIB\USER3.INI did not exist, so the archive's copy is created.
  EXPECT_EQ(ReadAll(I("LIB\\USER3.INI")), "user settings (new)");        // LIB\USER3.INI created
  // Preserved files are still recorded in the data file.
  EXPECT_EQ(ReadAll(DataFile()), JoinLines(FullList()));
}

// An archive that holds a name twice in a folder the run makes: the second
// copy replaces the first (kept aside until the end), the run finishes and
// leaves no kept copy behind.
TEST_F(InstallRunTest, NameTwiceInANewFolderEndsWithTheSecondCopy) {
  const std::string password(kArchivePassword);
  const std::string source = m_.source + "\\setup.dat";
  {
    // Builds a new setup.dat from three encrypted entries with the engine's archive password. The
    // same name appears twice under a folder the run must create, and a plain file follows.
    const readertest::Bytes zip = readertest::BuildArchive(
        {{.name = "NEWDIR/twice.txt", .data = readertest::ToBytes("first"), .password = password},
         {.name = "NEWDIR/twice.txt", .data = readertest::ToBytes("second"), .password = password},
         {.name = "kvstl.txt", .data = readertest::ToBytes("last"), .password = password}});
    readertest::WriteBytes(source, zip);
  }
  EXPECT_EQ(Run(), InstallOutcome::kInstalled);
  EXPECT_EQ(ReadAll(I("NEWDIR\\twice.txt")), "second");
  EXPECT_EQ(ReadAll(I("kvstl.txt")), "last");
  // Only the second copy remains in NEWDIR; no kept-aside copy is left.
  EXPECT_EQ(platform::ListDirectory(I("NEWDIR")), std::vector<std::string>{"twice.txt"});
  ExpectNothingLeft();
}

using kvtest::MachineState;
using kvtest::MachineState;

// damaged.dat has a bad entry partway through. The earlier readme is replaced before that entry
// fails, so the run must put it back.
TEST_F(InstallRunTest, DamagedMiddleEntryRollsBackEverything) {
  m_.UseArchives({"damaged.dat"});
  WriteAll(I("KVforSTL\\readme.txt"), "earlier readme");  // replaced before the damaged entry
  // A snapshot of the machine before the run; a full rollback must reproduce it exactly.
  const kvtest::Tree before = MachineState(m_);
  EXPECT_EQ(Run(), InstallOutcome::kRolledBack);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(LastBox(),
            "Data-copy error. It seems likely that the install application is not in the administrator mode or the "
            "setup.dat file is corrupted. Installation will be terminated.");
  // The failure is reported as an error box, the only one of the run.
  EXPECT_EQ(ui_.boxes[0].kind, platform::MsgKind::kError);
  EXPECT_EQ(MachineState(m_), before) << kvtest::Describe(MachineState(m_));
}

TEST_F(InstallRunTest, MultiVolumeInstall) {
  // Three volumes with VolumeCount=3. The progress maximum grows from 125 to 325.
  m_.UseArchives({"multi.dat", "multi.dat2", "multi.dat3"});
  EXPECT_EQ(app::ApplyTestProduct("VolumeCount=3"), "");
  EXPECT_EQ(Run(), InstallOutcome::kInstalled);
  EXPECT_EQ(view_.max(), 325);
  // The data file follows the multi-volume archive's order, which holds fewer files than
  // setup.dat.
  EXPECT_EQ(ReadAll(DataFile()),
            JoinLines({kHeader, I("LIB\\kvstl.dll"), I("DELPHI7\\kvstl.pas"), I("LIB\\X\\Y\\deep.txt"),
                       I("KVforSTL\\KVforSTL.chm"), I("KVforSTL\\readme.txt"), I("KVforSTL\\readme_en.txt"),
                       I("kvstl.txt"), LinkLines()[0], LinkLines()[1], LinkLines()[2], LinkLines()[3],
                       LinkLines()[4]}));
}

TEST_F(InstallRunTest, MissingOrDamagedLaterVolume) {
  // Two damage kinds: one volume removed, and one volume overwritten with plain text. The first
  // character of the label picks the kind.
  for (const char* damage : {"missing 3", "garbage 2"}) {
    SCOPED_TRACE(damage);
    kvtest::Machine m;
    m.UseArchives({"multi.dat", "multi.dat2", "multi.dat3"});
    m.InstallBasePackage();
    EXPECT_EQ(app::ApplyTestProduct("VolumeCount=3"), "");
    std::string bad;
    if (damage[0] == 'm') {
      platform::RemoveFile(m.source + "\\setup.dat3");
      bad = "setup.dat3";
    } else {
      WriteAll(m.source + "\\setup.dat2", "this is no archive at all, just some text of a damaged volume");
      bad = "setup.dat2";
    }
    // Each case uses its own machine and objects, and snapshots the state after the damage is
    // made.
    const kvtest::Tree before = MachineState(m);
    kvtest::TestEnv env;
    kvtest::ScriptUi ui;
    HeadlessInstallView view;
    InstallRun run(view, env);
    EXPECT_EQ(run.FormShow(), InstallOutcome::kRolledBack);
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The error text names the damaged volume's file.
    EXPECT_NE(ui.boxes[0].text.find("or the " + bad + " file is corrupted"), std::string::npos) << ui.boxes[0].text;
    EXPECT_EQ(MachineState(m), before) << kvtest::Describe(MachineState(m));
  }
}

TEST_F(InstallRunTest, UnwritableDataFileRollsBackAndKeepsTheEarlierOne) {
  WriteAll(DataFile(), "old header|\r\nC:\\old\r\n");
  const kvtest::Tree before = MachineState(m_);
  // Keeping the earlier data file open makes the new one impossible to write.
  kvtest::HeldFile held(env_, DataFile());
  EXPECT_EQ(Run(), InstallOutcome::kRolledBack);
  // The hold is released before the snapshot so the file can be read back.
  held.Release();
  EXPECT_EQ(MachineState(m_), before) << kvtest::Describe(MachineState(m_));
  EXPECT_NE(LastBox().find("Data-copy error."), std::string::npos);
}

TEST_F(InstallRunTest, UninstFolderThatCannotBeCreatedEndsBeforeExtraction) {
  // Every write under UNINST fails, so the run stops before it extracts anything.
  env_.FailWritesBelow(m_.install + "\\UNINST");
  const kvtest::Tree before = MachineState(m_);
  EXPECT_EQ(Run(), InstallOutcome::kRolledBack);
  EXPECT_NE(LastBox().find("the setup.dat file"), std::string::npos) << LastBox();  // never "setup.dat0"
  EXPECT_EQ(MachineState(m_), before) << kvtest::Describe(MachineState(m_));
}

// A TEMP folder that already exists at the destination belongs to the user. The run must leave it
// as it was, even a file there with the same name as one being installed.
TEST_F(InstallRunTest, ExistingTempFolderIsNotOurs) {
#ifdef _WIN32
  // No drive of its own under Wine: a destination with an earlier TEMP.
  const std::string dest = m_.install;
#else
  // Outside Windows, a separate drive D: becomes the install destination and is given its own
  // program data and base package.
  m_.MakeDriveD();
  const std::string dest = "D:";
  app::InstallDir = dest;
  m_.FillProgramData();
  app::InstallDir = dest;
  m_.install = dest;
  m_.InstallBasePackage();
#endif
  WriteAll(dest + "\\TEMP\\keep.txt", "a user's file");
  WriteAll(dest + "\\TEMP\\LIB\\kvstl.dll", "a user's file of the same name");
  EXPECT_EQ(Run(), InstallOutcome::kInstalled);
  const kvtest::Tree temp = kvtest::Snapshot(dest + "\\TEMP");
  // The user's TEMP folder still holds exactly its two files and its folder, with their content
  // unchanged.
  EXPECT_EQ(temp, (kvtest::Tree{{"LIB", "<dir>"},
                                {"LIB\\kvstl.dll", "a user's file of the same name"},
                                {"keep.txt", "a user's file"}}));
  EXPECT_EQ(ReadAll(dest + "\\LIB\\kvstl.dll"), "kvstl library v1.1");
  // The CRLF after the path shows that each line of the data file ends with "\r\n".
  EXPECT_NE(ReadAll(dest + "\\UNINST\\kvforstl1_0.log").find(dest + "\\LIB\\X\\Y\\deep.txt\r\n"), std::string::npos);
}

TEST_F(InstallRunTest, StartMenuAndDesktopOff) {
  // With both the Start menu and Desktop off, no group is created, the extra desktop link is not
  // made, and only the UNINST shortcut is written.
  app::StartMenu = false;
  app::Desktop = false;
  // Adds a desktop link to the global table and advances the count past it.
  app::Links[app::LinkCount++] = app::TLink{"%InstallDir%\\kvstl.txt", "", "%InstallDir%", m_.desktop, "KV Desk"};
  EXPECT_EQ(Run(), InstallOutcome::kInstalled);
  EXPECT_FALSE(platform::DirectoryExists(Group()));
  EXPECT_FALSE(platform::FileExists(m_.desktop + "\\KV Desk.lnk"));
  ExpectLinks(false);
  EXPECT_EQ(LastBox(), "The KV for STL system is installed successfully.");
  // The data file lists only the UNINST shortcut.
  EXPECT_EQ(ReadAll(DataFile()), JoinLines(FullList(false)));
}

TEST_F(InstallRunTest, DesktopOnMakesTheDesktopShortcut) {
  // With the fixture's settings left in place, the added desktop link is made.
  app::Links[app::LinkCount++] = app::TLink{"%InstallDir%\\kvstl.txt", "", "%InstallDir%", m_.desktop, "KV Desk"};
  EXPECT_EQ(Run(), InstallOutcome::kInstalled);
  EXPECT_TRUE(LinkIs(m_.desktop + "\\KV Desk.lnk", {I("kvstl.txt"), "", m_.install}));
  ExpectLinks();
}

TEST_F(InstallRunTest, MissingUninstallerDropsOnlyTheStaleShortcuts) {
  // Without the uninstaller, both uninstall shortcuts are dropped, including a stale one on disk,
  // and their two lines leave the data file. All other shortcuts are still made.
  platform::RemoveFile(m_.system + "\\dravunel.exe");
  WriteAll(m_.install + "\\UNINST\\KVforSTLUninstall.lnk", "stale");
  EXPECT_EQ(Run(), InstallOutcome::kInstalled);
  EXPECT_FALSE(platform::FileExists(m_.install + "\\UNINST\\KVforSTLUninstall.lnk"));
  EXPECT_FALSE(platform::FileExists(Group() + "\\KV for STL Uninstall.lnk"));
  EXPECT_TRUE(LinkIs(Group() + "\\KV for STL Info.lnk", {I("KVforSTL\\KVforSTL.chm"), "", m_.install}));
  EXPECT_EQ(LastBox(), kInstalledOk);
  std::vector<std::string> want = FullList();
  want.erase(std::find(want.begin(), want.end(), LinkLines()[2]));
  want.erase(std::find(want.begin(), want.end(), LinkLines()[3]));
  EXPECT_EQ(ReadAll(DataFile()), JoinLines(want));
  ExpectNothingLeft();
}

TEST_F(InstallRunTest, HiddenOrEmptyTargetStillCounts) {
  // An empty, hidden system file still counts as an existing uninstaller.
  WriteAll(m_.system + "\\dravunel.exe", "");
  platform::WriteFileAttributes(m_.system + "\\dravunel.exe", platform::kAttrHidden | platform::kAttrSystem);
  EXPECT_EQ(Run(), InstallOutcome::kInstalled);
  EXPECT_TRUE(platform::FileExists(m_.system + "\\dravunel.exe"));  // the target is never deleted
  ExpectLinks();
}

TEST_F(InstallRunTest, NoProgramsFolderNoGroupAtADriveRoot) {
  // With the programs folder empty, the group would land at a drive root. FillProgramData runs,
  // the empty value is set again, and the links are recomputed from it.
  app::ProgramsMenuDir = "";
  m_.FillProgramData();
  app::ProgramsMenuDir = "";
  app::FillProductDefinition();  // links computed with the empty folder: "\KV for STL"
  // The group is not created, which makes the run's outcome "with problems".
  EXPECT_EQ(Run(), InstallOutcome::kInstalledWithProblems);
  EXPECT_FALSE(platform::DirectoryExists(m_.drive + "\\KV for STL"));
  EXPECT_EQ(LastBox(), std::string("The KV for STL system is installed.\r\n") +
                           "Could not create the \"KV for STL\" program group.\r\n" + kAdvice);
}

TEST_F(InstallRunTest, UnsafeEntryNameAborts) {
  // unsafe.dat holds an entry whose name leads outside the destination. The run rolls back and
  // writes nothing at the drive root.
  m_.UseArchives({"unsafe.dat"});
  const kvtest::Tree before = MachineState(m_);
  EXPECT_EQ(Run(), InstallOutcome::kRolledBack);
  EXPECT_EQ(MachineState(m_), before) << kvtest::Describe(MachineState(m_));
  EXPECT_FALSE(platform::FileExists(m_.drive + "\\escaped.txt"));
}

TEST_F(InstallRunTest, FolderAsLastEntryStillFinishes) {
  // The archive's last entry is a folder; the run still finishes and writes the data file.
  m_.UseArchives({"folderlast.dat"});
  EXPECT_EQ(Run(), InstallOutcome::kInstalled);
  EXPECT_EQ(ReadAll(I("kvstl.txt")), "the last entry");
  EXPECT_TRUE(platform::FileExists(DataFile()));
  ExpectNothingLeft();
}

TEST_F(InstallRunTest, AssociationsWriteSixKeysInOrder) {
  const std::string& e = m_.ext;
  // One extension whose program lives in the install folder, with icon index 2.
  app::FileExts[0] = app::TFileExt{e, "%InstallDir%", "KV4Demo.exe", "KV task", 2};
  app::FileExtCount = 1;
  EXPECT_EQ(Run(), InstallOutcome::kInstalled);
  const std::string p = m_.install + "\\KV4Demo.exe";
  // The six keys in write order: the extension, the class and its description, the icon with its
  // ",2" index, the Shell default, the Open verb, and the command with the quoted program and
  // "%1".
  const std::vector<std::string> keys = {"." + e + "=" + e,
                                         e + "=KV task",
                                         e + "\\DefaultIcon=" + p + ",2",
                                         e + "\\Shell=Open",
                                         e + "\\Shell\\Open=Open",
                                         e + "\\Shell\\Open\\command=\"" + p + "\" \"%1\""};
  EXPECT_EQ(env_.registry_writes, keys);
  // What the registry holds afterwards, read back.
  EXPECT_EQ(kvtest::AssociationKeys(e), keys);
}

TEST_F(InstallRunTest, AbortPutsTheAssociationKeysBackAsTheyWere) {
  const std::string& e = m_.ext;
  app::FileExts[0] = app::TFileExt{e, "%InstallDir%", "KV4Demo.exe", "KV task", 2};
  app::FileExtCount = 1;
  // Someone's class of that name, whose Shell key has no default value.
  constexpr auto kRoot = platform::RegistryRoot::kClassesRoot;
  // A class that already exists with a default value, plus a Shell\print key that leaves Shell
  // itself with no default.
  ASSERT_TRUE(platform::RegistryWriteDefault(kRoot, e, "someone's class"));
  ASSERT_TRUE(platform::RegistryWriteDefault(kRoot, e + "\\Shell\\print", "Print"));
  const std::vector<std::string> before = kvtest::AssociationKeys(e);
  ASSERT_EQ(before, (std::vector<std::string>{e + "=someone's class", e + "\\Shell"}));
  // Writes under ~kvnew in UNINST fail, so the data file cannot be written. That failure comes
  // after the associations were written and forces a rollback.
  env_.FailWritesBelow(m_.install + "\\UNINST\\~kvnew");  // the data file cannot be written
  EXPECT_EQ(Run(), InstallOutcome::kRolledBack);
  // The six writes, then the old default value of the class written back.
  ASSERT_EQ(env_.registry_writes.size(), 7u);
  // The seventh write puts the old default value back. The Shell\print key outside the six is left
  // untouched.
  EXPECT_EQ(env_.registry_writes.back(), e + "=someone's class");
  EXPECT_EQ(kvtest::AssociationKeys(e), before);
  std::string value;
  EXPECT_TRUE(platform::RegistryReadString(kRoot, e + "\\Shell\\print", "", &value));
  EXPECT_EQ(value, "Print");
}

TEST_F(InstallRunTest, RunProgramAfterASuccess) {
  // RunFile is started after a success, and RunNote is added to the end of the report.
  app::RunFile = "%InstallDir%\\KV4Demo.exe";
  app::RunNote = " (run note)";
  EXPECT_EQ(Run(), InstallOutcome::kInstalled);
  // The one recorded start of the program, with its fields joined by '|'.
  EXPECT_EQ(env_.started, (std::vector<std::string>{I("KV4Demo.exe") + "|-len|" + m_.install + "|0"}));
  EXPECT_EQ(LastBox(), std::string(kInstalledOk) + " (run note)");
}

#ifndef _WIN32
// DeleteTree removes the files of the tree, read-only ones included. It does not follow a
// directory link or a file link into the outside folder.
TEST(DeleteTreeTest, LinksAreNeverFollowed) {
  kvtest::TempDir dir;
  WriteAll(dir / "outside\\keep.txt", "not ours");
  WriteAll(dir / "work\\a.txt", "a");
  WriteAll(dir / "work\\sub\\b.txt", "b");
  platform::WriteFileAttributes(dir / "work\\sub\\b.txt", platform::kAttrReadOnly);
  // HostPath turns the backslash paths into host paths for ::symlink.
  ASSERT_EQ(::symlink(platform::HostPath(dir / "outside").c_str(), platform::HostPath(dir / "work\\sub\\link").c_str()), 0);
  ASSERT_EQ(::symlink(platform::HostPath(dir / "outside\\keep.txt").c_str(),
                      platform::HostPath(dir / "work\\file_link").c_str()), 0);
  kvtest::TestEnv env;
  HeadlessInstallView view;
  InstallRun run(view, env);
  run.DeleteTree(dir / "work");
  EXPECT_EQ(ReadAll(dir / "outside\\keep.txt"), "not ours");
  EXPECT_FALSE(platform::FileExists(dir / "work\\a.txt"));
  EXPECT_FALSE(platform::FileExists(dir / "work\\sub\\b.txt"));  // read-only, ours: removed
  // The link stays in place, so the tree is not fully gone and outside\keep.txt keeps its content.
  EXPECT_TRUE(platform::IsLinkOrJunction(dir / "work\\sub\\link"));
}
#endif

#ifdef _WIN32
// The renames the system carries out at its next start, as stored (pairs of
// NUL-ended names; an empty second name deletes the first).
constexpr char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";

// Reads the REG_MULTI_SZ value into a buffer of up to 64 KiB. A missing key or value gives an
// empty string.
std::string PendingRenames() {
  HKEY key;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  std::string bytes(65536, '\0');
  DWORD size = static_cast<DWORD>(bytes.size());
  if (::RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(bytes.data()), &size) != ERROR_SUCCESS)
    size = 0;
  ::RegCloseKey(key);
  // Trims the buffer to the size the query reported; the size is 0 after a failed query.
  bytes.resize(size);
  return bytes;
}

// Takes the renames of `path` out of the list again (the value goes when
// nothing is left in it).
void DropPendingRenames(const std::string& path) {
  // Splits the value at NULs into names taken as (from, to) pairs. For example, "A\0\0B\0C\0\0"
  // gives A, "", B, C, "", which forms the pairs (A,"") and (B,C); the odd trailing name is
  // ignored.
  const std::string bytes = PendingRenames();
  std::vector<std::string> names;
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = bytes.find('\0', at);
    names.push_back(bytes.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  std::string kept;
  const std::string upper = app::UpperAscii(path);
  for (size_t i = 0; i + 1 < names.size(); i += 2) {
    const std::string from = app::UpperAscii(names[i]);
    // A pair is dropped when its source name is empty or ends with the path, compared in upper
    // case. Matching on the end allows for a prefix stored before the path.
    if (from.empty() || (from.size() >= upper.size() && from.compare(from.size() - upper.size(), upper.size(), upper) == 0))
      continue;
    kept += names[i] + '\0' + names[i + 1] + '\0';
  }
  HKEY key;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  if (kept.empty()) {
    ::RegDeleteValueA(key, "PendingFileRenameOperations");
  } else {
    // An extra NUL ends the multi-string list.
    kept += '\0';
    ::RegSetValueExA(key, "PendingFileRenameOperations", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                     static_cast<DWORD>(kept.size()));
  }
  ::RegCloseKey(key);
}

// A copy of the test program is loaded as an image, so it can be renamed but not deleted. The run
// must still install the new library and schedule the old copy for deletion at the next start.
TEST_F(InstallRunTest, TheOldImageOfARunningProgramGoesAtTheNextStart) {
  // LIB\kvstl.dll of the archive replaces a program image the system holds
  // mapped, as it holds a running program's: it can be renamed, not deleted.
  char self[MAX_PATH];
  ASSERT_GT(::GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
  ASSERT_TRUE(platform::ForceDirectories(I("LIB")));
  ASSERT_TRUE(::CopyFileA(self, I("LIB\\kvstl.dll").c_str(), FALSE));
  HMODULE image = ::LoadLibraryExA(I("LIB\\kvstl.dll").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(image, nullptr);
  ASSERT_FALSE(platform::RemoveFile(I("LIB\\kvstl.dll")));

  EXPECT_EQ(Run(), InstallOutcome::kInstalled);
  // The pending renames are read before FreeLibrary, while the old copy is still scheduled.
  const std::string pending = PendingRenames();
  ::FreeLibrary(image);

  EXPECT_EQ(ReadAll(I("LIB\\kvstl.dll")), "kvstl library v1.1");
  // No word of it in the report or the uninstall data.
  EXPECT_EQ(LastBox(), kInstalledOk);
  EXPECT_EQ(ReadAll(DataFile()), JoinLines(FullList()));
  // The old image was renamed to a ~kvold name in LIB, and exactly one such copy is there.
  std::vector<std::string> kept;
  for (const std::string& name : platform::ListDirectory(I("LIB")))
    if (name.rfind("~kvold", 0) == 0) kept.push_back(I("LIB\\" + name));
  ASSERT_EQ(kept.size(), 1u);
  // Removes the scheduled rename and the copy so the machine is left clean.
  DropPendingRenames(kept[0]);
  EXPECT_TRUE(platform::RemoveFile(kept[0]));
  // The system was asked to delete it at the next start.
  const std::string entry = app::UpperAscii(kept[0]) + std::string(2, '\0');
  EXPECT_NE(app::UpperAscii(pending).find(entry), std::string::npos);
}
#endif

// A second FormShow returns the same outcome and shows no new box.
TEST_F(InstallRunTest, RunsOnlyOnce) {
  EXPECT_EQ(Run(), InstallOutcome::kInstalled);
  const size_t boxes = ui_.boxes.size();
  EXPECT_EQ(run_->FormShow(), InstallOutcome::kInstalled);
  EXPECT_EQ(ui_.boxes.size(), boxes);
}

}  // namespace
}  // namespace engine

// The program's windows driven in-process through the automation (script
// backend): creation, the Install command's checks, the close paths, AutoRun,
// the text viewer, the environment dialog and the progress window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/destination.h"
#include "app/file_names.h"
#include "app/folders.h"
#include "app/install_state.h"
#include "app/language.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "app/product.h"
#include "app/setup_config.h"
#include "app/text_viewer.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/paths.h"
#include "platform/system_test_support.h"
#include "platform/ui_test_support.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

// A folder as the user would type it: the Linux build's temporary folders are
// host paths ("/tmp\kvtest_1"), which are Z: paths of the prefix.
std::string Typed(const std::string& path) {
#ifdef _WIN32
  return path;
#else
  // For example, "/tmp/kvtest_1" becomes "Z:\tmp\kvtest_1"; every slash is turned into a
  // backslash.
  std::string out = "Z:" + path;
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
#endif
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after each match, so overlapping matches are counted:
  // Count("aaa", "aa") is 2.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// What a test changes in the product once it is filled.
std::function<void()> g_product_change;
// SetUp installs this as AfterProductDefinition, so the test's change runs while TInstF1 is
// created, right after the product is filled and before anything reads it.
void ChangeProduct() {
  if (g_product_change) g_product_change();
}

// A run that installs nothing: the status, the window hidden, the end.
constexpr int kTestRunExit = 2;
// Stands in for an install: it sets the status to SetupCaption, hides the progress window and ends
// the application. It returns 2, which equals kExitRolledBack.
int EndRun(TInstF3& window) {
  window.ProcessMessages();
  window.SetStatusText(SetupCaption);
  window.Hide();
  window.Terminate();
  return kTestRunExit;
}

// What a test's install run does; the window's runner calls it.
std::function<int(TInstF3&)> g_run;
int g_runs = 0;
// SetUp points RunInstall here, and g_runs counts the runs that began, so a test can prove that no
// installation started.
int TestRun(TInstF3& window) {
  ++g_runs;
  return g_run ? g_run(window) : EndRun(window);
}

// The start of the exit confirmation's transcript line; counting it counts how often the exit
// question was asked.
const std::string kConfirm = "message confirmation \"Confirm\" \"If you exit now";

// A distribution folder (setup program, first volume, About text), a
// destination with the base package's files, a system folder of its own.
class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kvtest::ResetLanguage();
    ResetSetupOptions();
    ASSERT_TRUE(kvtest::WriteBytes(dist_ / "setup.dat", "PK\x05\x06"));
    ASSERT_TRUE(kvtest::WriteBytes(dist_ / "readme_en.txt", "About the system.\r\n"));
    ASSERT_TRUE(platform::ForceDirectories(dest_ / "LIB"));
    // These are the base package's files; removing LIB\KV4__.txt is what makes the base-file check
    // fail in FailedChecksLeaveTheWindowOpen.
    for (const char* f : {"results.dat", "KV4Setup.exe", "KV4Demo.exe", "KV4Load.exe", "KV4Res.exe",
                          "readme_en.txt", "LIB\\KV4_.txt", "LIB\\KV4__.txt"})
      ASSERT_TRUE(kvtest::WriteBytes(dest_ / f, "x"));
    ASSERT_TRUE(platform::ForceDirectories(system_.path()));
    // The hooks are globals, so they are set here and restored in TearDown; otherwise a later test
    // would reach the engine or a stale lambda.
    AfterProductDefinition = &ChangeProduct;
    RunInstall = &TestRun;
    g_runs = 0;
  }
  void TearDown() override {
    AfterProductDefinition = nullptr;
    RunInstall = &EngineInstallRun;
    g_product_change = nullptr;
    g_run = nullptr;
    // The environment dialog fills ExcludedFolders, so it is cleared to let the next test start
    // from an empty list.
    ExcludedFolders.clear();
    ResetSetupOptions();
    kvtest::ResetLanguage();
  }

  // The product as filled, then `change`; the system folder is the test's.
  void Product(std::function<void()> change) {
    g_product_change = [this, change] {
      // SystemDir is set on every creation, so the kv4.dll check looks only in the test's system
      // folder; the test's change runs afterwards and could override it.
      SystemDir = system_.path();
      if (change) change();
    };
  }

  // Runs the main block in-process with `answers`; the transcript lands in transcript_.
  int Run(const std::string& answers, const std::function<void(TInstF1&)>& before = {}) {
    // Tests that never call Product still get their own system folder.
    if (!g_product_change) Product({});
    kvtest::ScriptedUi ui(answers, platform::HostPath(temp_ / "transcript.txt"));
    platform::Application& app = platform::Application::Get();
    int code;
    {
      TInstF1 window(program_);
      // `before` runs after creation and before the message loop, so a test can inspect controls,
      // keep a pointer to the window or show it.
      if (before) before(window);
      // As in RunSetupProgram: if creation ended the program (for example, a missing volume), the
      // loop is skipped and the exit code already set is returned.
      code = app.terminated() ? app.exit_code() : app.Run(window);
    }
    // The window is destroyed before the transcript is read.
    transcript_ = ui.Transcript();
    return code;
  }

  void Ini(const std::string& text) { ASSERT_TRUE(kvtest::WriteBytes(dist_ / "setup.ini", text)); }

  kvtest::TempDir temp_;
  kvtest::TempDir dist_;
  kvtest::TempDir dest_;
  kvtest::TempDir system_;
  const std::string program_ = dist_ / "setup.exe";
  std::string transcript_;
#ifndef _WIN32
  kvtest::TempDir prefix_;
  kvtest::ScopedEnv root_{"KVSETUP_ROOT", platform::HostPath(prefix_.path())};
  kvtest::ScopedEnv lang_{"LC_ALL", "en_US.UTF-8"};
#endif
};

// ---------------------------------------------------------------- creation

TEST_F(WindowsTest, CreationLaysOutTheWindow) {
  // "close" asks the exit question and "Yes" confirms it, which gives exit code 3.
  EXPECT_EQ(Run("close\nYes"), kExitUserLeft);
  const std::string& t = transcript_;
  EXPECT_NE(t.find("window TInstF1 \"KV4forSTL Install\" 681x267\n"), std::string::npos) << t;
  EXPECT_NE(t.find("control Label2 label 24,19,639x35 visible \"Kavrino for STL\""), std::string::npos) << t;
  EXPECT_NE(t.find("control Label1 label 22,18,639x35 visible \"Kavrino for STL\""), std::string::npos) << t;
  EXPECT_NE(t.find("control Label6 label 22,103,639x21 visible \"Version 1.1 (Build "), std::string::npos) << t;
  EXPECT_NE(t.find("control Button2 button 16,224,192x27 visible \"About KV for STL\""), std::string::npos) << t;
  // The licence button is hidden when no license_en.txt lies in the distribution folder.
  EXPECT_NE(t.find("control Button3 button 223,224,192x27 hidden"), std::string::npos) << t;  // no license_en.txt
  EXPECT_NE(t.find("control Button4 button 457,224,95x27 visible \"Install\""), std::string::npos) << t;
}

TEST_F(WindowsTest, ColoursAndTheDestinationLine) {
  Run("close\nYes", [](TInstF1& w) {
    EXPECT_EQ(w["Label1"].font.color, platform::Rgb(0, 0, 192));
    for (const char* label : {"Label3", "Label4", "Label6"}) EXPECT_EQ(w[label].font.color, platform::Rgb(0, 0, 192));
    EXPECT_EQ(w["Label2"].font.color, platform::Rgb(128, 128, 128));
    EXPECT_TRUE(w["Label2"].transparent);
    const platform::Rect prompt = w["Label5"].rect, edit = w["Edit1"].rect;
    // Edit1 starts 20 pixels right of its prompt, whatever the prompt's width, and always ends at
    // 570.
    EXPECT_EQ(edit.left, prompt.left + prompt.width + 20);
    EXPECT_EQ(edit.left + edit.width, 570);
    EXPECT_EQ(edit.top, 165);
    EXPECT_EQ(platform::Application::Get().title(), "KVforSTL Install");
    // Install has the initial focus, so Enter runs it (OneInstallationOnly relies on this).
    EXPECT_EQ(w.focused(), "Button4");
  });
}

TEST_F(WindowsTest, LicenseTakesTheAboutPlaceAndF1ShowsIt) {
  ASSERT_TRUE(platform::RemoveFile(dist_ / "readme_en.txt"));
  ASSERT_TRUE(kvtest::WriteBytes(dist_ / "license_en.txt", "The licence.\r\n"));
  // F1 opens the licence in the viewer and OK closes it; Esc on the main window then asks the exit
  // question.
  EXPECT_EQ(Run("key F1\nOK\nkey Esc\nYes"), kExitUserLeft);
  const std::string& t = transcript_;
  // With only a licence file, Button3 takes Button2's position (16,224) and Button2 is hidden.
  EXPECT_NE(t.find("control Button2 button 16,224,192x27 hidden"), std::string::npos) << t;
  EXPECT_NE(t.find("control Button3 button 16,224,192x27 visible \"License agreement\""), std::string::npos) << t;
  EXPECT_NE(t.find("window TInstF2 \"License agreement [license_en.txt]\" 680x451"), std::string::npos) << t;
  EXPECT_NE(t.find("Memo1 memo 0,0,680x404 visible \"The licence.\""), std::string::npos) << t;
}

TEST_F(WindowsTest, ConfiguredDestinationFillsTheField) {
  Ini("[Main]\r\nInstallDir=%PROGRAMFILESDIR%\\Kavrino\\KV4\r\n");
  Run("close\nYes", [](TInstF1& w) { EXPECT_EQ(w["Edit1"].text, ProgramFilesDir + "\\Kavrino\\KV4"); });
}

// A missing volume ends the program before the window is shown and before the
// timer could be armed: exit code 4.
TEST_F(WindowsTest, MissingVolumeEndsBeforeTheWindow) {
  Ini("[Main]\r\nAutoRun=1\r\n");
  // Only setup.dat exists, so the second volume, setup.dat2, is missing.
  Product([] { VolumeCount = 2; });
  bool armed = true;
  // The scripted OK answers the error box; the timer state is read after creation has already
  // ended the program.
  EXPECT_EQ(Run("OK", [&](TInstF1& w) { armed = w.timer_armed(); }), kExitCannotStart);
  EXPECT_FALSE(armed);
  const std::string& t = transcript_;
  EXPECT_NE(t.find("message error \"Error\" \"The setup.dat2 file is not found. Installation will be terminated.\""),
            std::string::npos)
      << t;
  EXPECT_EQ(t.find("window TInstF1"), std::string::npos) << t;
  // Neither AutoRun nor anything else reached the run.
  EXPECT_EQ(g_runs, 0);
}

// ---------------------------------------------------------------- language

TEST_F(WindowsTest, LanguageChoice) {
#ifdef _WIN32
  const char* expect = std::getenv("KV_EXPECT_LANG");
  if (expect == nullptr) GTEST_SKIP() << "KV_EXPECT_LANG not set";
  const bool russian_system = std::string(expect) == "ru";
#else
  // On these builds LC_ALL makes the system Russian, so the dialog is always expected.
  const bool russian_system = true;
  kvtest::ScopedEnv all("LC_ALL", "ru_RU.UTF-8");
#endif
  struct Case {
    const char* answer;
    const char* caption;
  } cases[] = {{"Russian", "KV4forSTL Install - Программа установки"}, {"English", "KV4forSTL Install"}};
  for (const Case& c : cases) {
    kvtest::ResetLanguage();
    StartLocaleUnit({});
    // On a Russian system the first answer goes to the language dialog; on other systems the
    // dialog never opens and only the exit answers are scripted.
    const std::string answers = russian_system ? std::string(c.answer) + "\nclose\nYes" : "close\nYes";
    EXPECT_EQ(Run(answers), kExitUserLeft);
    const std::string& t = transcript_;
    if (russian_system) {
      // Position 0 means the language dialog is shown before anything else, including the main
      // window.
      EXPECT_EQ(t.find("window TSelLangForm \"Language\" 212x149"), 0u) << t;
      EXPECT_NE(t.find(std::string("window TInstF1 \"") + c.caption + "\""), std::string::npos) << t;
      if (std::string(c.answer) == "Russian") {
        EXPECT_NE(t.find("message confirmation \"Подтверждение\" \"Вы хотите выйти"), std::string::npos) << t;
        EXPECT_NE(t.find("[Yes,No] -> Yes"), std::string::npos) << t;
        // With no Params in setup.ini, ParamsOverride holds only the final language option.
        EXPECT_EQ(ParamsOverride, "-lru");
      }
    } else {
      EXPECT_EQ(t.find("TSelLangForm"), std::string::npos) << t;
      EXPECT_NE(t.find("window TInstF1 \"KV4forSTL Install\""), std::string::npos) << t;
      EXPECT_EQ(ParamsOverride, "-len");
      // Without the dialog both cases would behave the same, so one pass is enough.
      break;
    }
  }
}

#ifndef _WIN32
TEST_F(WindowsTest, EnglishSystemShowsNoLanguageDialog) {
  kvtest::ScopedEnv all("LC_ALL", "en_US.UTF-8");
  // The -lru option at start is not final on a system that is not Russian: no dialog opens and
  // English wins.
  StartLocaleUnit({"-lru"});
  EXPECT_EQ(Run("close\nYes"), kExitUserLeft);
  EXPECT_EQ(transcript_.find("TSelLangForm"), std::string::npos) << transcript_;
  EXPECT_EQ(transcript_.find("window TInstF1 \"KV4forSTL Install\""), 0u) << transcript_;
  EXPECT_EQ(GetCurrentLanguage(), "en");
}
#endif

// ---------------------------------------------------------------- close paths

TEST_F(WindowsTest, EveryClosePathAsksTheExitQuestion) {
  for (const char* path : {"click Button5", "key Esc", "key Alt+F4", "close"}) {
    const std::string p = path;
    // The first question is answered No, and the window must stay open so that the same path can
    // be tried again and confirmed with Yes.
    EXPECT_EQ(Run(p + "\nNo\n" + p + "\nYes"), kExitUserLeft) << path;
    EXPECT_EQ(Count(transcript_, kConfirm), 2u) << transcript_;
    // After No, the next action is applied to the main window.
    EXPECT_NE(transcript_.find("-> No\naction " + p + "\n"), std::string::npos) << transcript_;
  }
}

// ---------------------------------------------------------------- Install checks

// Each failed check shows its message and leaves the window open: the next
// action goes to the main window again.
TEST_F(WindowsTest, FailedChecksLeaveTheWindowOpen) {
  const std::string dest = Typed(dest_.path());
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string typed;
    std::string message;
    std::string answer;
  } cases[] = {
      {"previous version", [this] { Product([this] { PreviousVersionDir = system_.path(); }); }, dest,
       "message warning \"Warning\" \"Before installing Kavrino 4 you have to uninstall", "OK"},
      {"base file missing", [this] { ASSERT_TRUE(platform::RemoveFile(dest_ / "LIB\\KV4__.txt")); }, dest,
       "message error \"Error\" \"You need previously install the basic variant", "OK"},
      // A file stands where the destination's parent folder should be (a
      // product without base files, so that the check of step 5 is reached).
      {"cannot create", [this] {
         // A file named "file" stands where the destination's parent folder would have to be made.
         ASSERT_TRUE(kvtest::WriteBytes(temp_ / "file", "x"));
         // With no base files to look for, the base check passes, so the folder creation check is
         // reached.
         Product([] { BaseFileCount = 0; });
       },
       Typed(temp_ / "file\\sub"), "message error \"Error\" \"Could not create the", "OK"},
      {"old kv4.dll, No", [this] {
         ASSERT_TRUE(kvtest::WriteBytes(system_ / "kv4.dll", "x"));
         // This uses the same packing as OldComponentsByLocalYear (year minus 1980 from bit 25,
         // month from bit 21, day from bit 16, hour from bit 11), so 25 gives 2005-12-31 23:00, a
         // date that warns.
         ASSERT_TRUE(platform::SetFileDosTime(system_ / "kv4.dll", (25u << 25) | (12u << 21) | (31u << 16) | (23u << 11)));
       },
       dest, "message warning \"Warning\" \"The old versions of some Kavrino components", "No"},
  };
  for (Case& c : cases) {
    // SetUp and TearDown are run for each case, so every case starts with the base files rewritten
    // and the hooks reset; the fixture's own SetUp has already run once.
    SetUp();
    c.prepare();
    // The typed path is held in the ANSI code page and is converted to UTF-8 for the script.
    EXPECT_EQ(Run("type Edit1 " + platform::AnsiToUtf8(c.typed) + "\nclick Button4\n" + c.answer + "\nclose\nYes"),
              kExitUserLeft)
        << c.name;
    const std::string& t = transcript_;
    const size_t at = t.find(c.message);
    EXPECT_NE(at, std::string::npos) << c.name << "\n" << t;
    // The "close" action appears after the message, which proves the window was still open and
    // took the next action.
    EXPECT_NE(t.find("action close", at), std::string::npos) << c.name;
    EXPECT_EQ(t.find("window TInstF3"), std::string::npos) << c.name;
    EXPECT_EQ(g_runs, 0) << c.name;
    TearDown();
  }
}

TEST_F(WindowsTest, ReadOnlyDestination) {
  const std::string dest = Typed(dest_.path());
#ifndef _WIN32
  // Mode 555 removes write permission from the destination.
  ASSERT_EQ(::system(("chmod 555 '" + platform::HostPath(dest_.path()) + "'").c_str()), 0);
  // If a probe can still be written (as root can), the refusal cannot be tested.
  if (kvtest::WriteBytes(dest_ / "probe", "x")) {
    platform::RemoveFile(dest_ / "probe");
    GTEST_SKIP() << "this user writes into read-only folders (root)";
  }
#else
  GTEST_SKIP() << "a read-only folder of Windows still takes new files";
#endif
  EXPECT_EQ(Run("type Edit1 " + dest + "\nclick Button4\nOK\nclose\nYes"), kExitUserLeft);
  // The message starts with the destination in quotes, which the transcript escapes.
  EXPECT_NE(transcript_.find("message error \"Error\" \"The \\\"" + platform::AnsiToUtf8(dest)), std::string::npos)
      << transcript_;
  // The check's probe file must not remain in the destination.
  EXPECT_FALSE(platform::FileExists(dest_ / "$$tfile$.tmp"));
}

// kv4.dll's year is read in local time: 2005-12-31 warns, 2006-01-01 does not;
// Yes goes on to the progress window.
TEST_F(WindowsTest, OldComponentsByLocalYear) {
  const std::string dest = Typed(dest_.path());
  struct Case {
    unsigned year, month, day, hour;
    bool warns;
  } cases[] = {{2005, 12, 31, 23, true}, {2006, 1, 1, 0, false}, {1999, 6, 1, 12, true}};
  for (const Case& c : cases) {
    SetUp();
    ASSERT_TRUE(kvtest::WriteBytes(system_ / "kv4.dll", "x"));
    // Minutes (30) are packed from bit 5. For example, 2005-12-31 23:30 is
    // (25<<25)|(12<<21)|(31<<16)|(23<<11)|(30<<5).
    const uint32_t stamp = ((c.year - 1980) << 25) | (c.month << 21) | (c.day << 16) | (c.hour << 11) | (30u << 5);
    ASSERT_TRUE(platform::SetFileDosTime(system_ / "kv4.dll", stamp));
    // "Yes" is scripted only when a warning is expected; answering Yes continues to the progress
    // window, whose test run returns 2.
    EXPECT_EQ(Run("type Edit1 " + dest + "\nclick Button4\n" + (c.warns ? "Yes\n" : "")), kTestRunExit);
    EXPECT_EQ(Count(transcript_, "message warning \"Warning\" \"The old versions"), c.warns ? 1u : 0u)
        << c.year << "\n" << transcript_;
    EXPECT_EQ(g_runs, 1);
    TearDown();
  }
}

// ---------------------------------------------------------------- destination

TEST(DestinationTest, Normalisation) {
  struct Case {
    const char* typed;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"D:\\KV4\\", "D:\\KV4"},
      {"  D:\\KV4  ", "D:\\KV4"},
      {"\tD:\\KV4\r\n", "D:\\KV4"},
      {"D:/KV4/sub", "D:\\KV4\\sub"},
      {"D:\\\\KV4\\\\\\sub\\\\", "D:\\KV4\\sub"},
      {"D:\\KV4\\.\\sub\\..\\other", "D:\\KV4\\other"},
      {"D:\\..\\..\\KV4", "D:\\KV4"},
      {"D:\\KV4\\..", "D:"},
      {"D:\\", "D:"},
      {"D:", "D:"},
      {"d:/", "d:"},
      {"\\\\server\\share\\KV4\\", "\\\\server\\share\\KV4"},
      {"//server/share/./KV4/../x", "\\\\server\\share\\x"},
      {"\\\\server\\share\\..\\..", "\\\\server\\share"},
      {"\\\\server", nullptr},
      {"\\\\server\\", nullptr},
      {"\\\\..\\share", nullptr},
      {"", nullptr},
      {"   ", nullptr},
      {"KV4", nullptr},
      {".\\KV4", nullptr},
      {"\\KV4", nullptr},
      {"D:KV4", nullptr},
      {"1:\\KV4", nullptr},
  };
  // The cases show the rules: blanks and trailing separators are dropped, "." and ".." are
  // resolved, ".." never climbs above the drive or \\server\share, and relative, drive-relative
  // and non-letter drive paths are refused.
  for (const Case& c : cases) {
    const std::optional<std::string> got = NormalizeDestination(c.typed);
    if (c.expected == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.typed << " -> " << got.value_or("");
    } else {
      ASSERT_TRUE(got.has_value()) << c.typed;
      EXPECT_EQ(*got, c.expected) << c.typed;
    }
  }
  // A bare drive gets its root backslash for system calls, because "D:" alone names the drive's
  // current folder.
  EXPECT_EQ(FolderForSystem("D:"), "D:\\");
  EXPECT_EQ(FolderForSystem("D:\\KV4"), "D:\\KV4");
  EXPECT_TRUE(HasOnlyNameCharacters("D:\\KV4 (new)\\a.b"));
  // Wildcards, a colon after the drive, a pipe, a quote, angle brackets and control characters are
  // all refused.
  for (const char* bad : {"D:\\a?b", "D:\\a*", "D:\\a:b", "D:\\a|b", "D:\\a\"b", "D:\\a<b", "D:\\a\x01"})
    EXPECT_FALSE(HasOnlyNameCharacters(bad)) << bad;
}

// Normalised destinations reach the run as full paths without a trailing "\".
TEST_F(WindowsTest, DestinationIsNormalisedBeforeTheChecks) {
  const std::string dest = Typed(dest_.path());
  // Adds leading blanks, ".", "LIB\.." and doubled and trailing separators to a valid destination.
  std::string with_noise = "  " + dest + "\\.\\LIB\\..\\\\";
  // Index 5 comes after the two blanks and "X:\", so the first separator stays a backslash and the
  // later ones become slashes.
  std::replace(with_noise.begin() + 5, with_noise.end(), '\\', '/');
  std::string seen;
  g_run = [&](TInstF3& w) {
    seen = InstallDir;
    return EndRun(w);
  };
  EXPECT_EQ(Run("type Edit1 " + with_noise + "\nclick Button4"), kTestRunExit) << transcript_;
  // The run must see exactly the clean path, with all the noise removed.
  EXPECT_EQ(seen, dest);
}

// A relative or empty destination is refused with the base-package message
// before any folder is made.
TEST_F(WindowsTest, RelativeOrEmptyDestinationRefused) {
  // "D:KV4new" is drive-relative and is refused like a relative name.
  for (const char* typed : {"KV4new", "", "   ", "D:KV4new"}) {
    EXPECT_EQ(Run(std::string("type Edit1 ") + typed + "\nkey Enter\nOK\nclose\nYes"), kExitUserLeft) << typed;
    EXPECT_EQ(Count(transcript_, "message error \"Error\" \"You need previously install"), 1u) << transcript_;
    EXPECT_EQ(g_runs, 0);
  }
  // Nothing may be created relative to the current folder.
  EXPECT_FALSE(platform::DirectoryExists("KV4new"));
}

#ifndef _WIN32
// A bare drive is its root: the base files are looked for in D:\.
TEST_F(WindowsTest, BareDriveMeansItsRoot) {
  // On these builds drive D: resolves to this folder of the prefix, so a bare D: finds the base
  // files here.
  const std::string drive = prefix_ / "dosdevices/d:";
  ASSERT_TRUE(platform::ForceDirectories(drive + "/LIB"));
  for (const char* f : {"results.dat", "KV4Setup.exe", "KV4Demo.exe", "KV4Load.exe", "KV4Res.exe",
                        "readme_en.txt", "LIB/KV4_.txt", "LIB/KV4__.txt"})
    ASSERT_TRUE(kvtest::WriteBytes(drive + "/" + f, "x"));
  for (const char* typed : {"D:", "D:\\", "d:/", "D:\\LIB\\.."}) {
    std::string seen;
    g_run = [&](TInstF3& w) {
      seen = InstallDir;
      return EndRun(w);
    };
    EXPECT_EQ(Run(std::string("type Edit1 ") + typed + "\nclick Button4"), kTestRunExit) << typed;
    // UpperAscii is needed because "d:/" keeps its lower-case letter after normalisation.
    EXPECT_EQ(UpperAscii(seen), "D:") << typed;
    EXPECT_FALSE(platform::FileExists(drive + "/$$tfile$.tmp"));
  }
}
#endif

// A character the ANSI code page cannot hold is refused, not turned into "?".
TEST_F(WindowsTest, UnrepresentableDestinationRefused) {
  // These characters have no form in the ANSI code page; the last checks show that no folder with
  // "?" in place of them was created.
  EXPECT_EQ(Run("type Edit1 C:\\日本語\\KV4\nclick Button4\nOK\nclose\nYes"), kExitUserLeft);
  EXPECT_NE(transcript_.find("message error \"Error\" \"Could not create the"), std::string::npos) << transcript_;
  EXPECT_EQ(g_runs, 0);
  EXPECT_FALSE(platform::DirectoryExists("C:\\??\\KV4"));
  EXPECT_FALSE(platform::DirectoryExists("C:\\???"));

  // A Russian interface over a system whose ANSI code page is not 1251.
  std::string ansi;
  // The UI code page is set to 1251 only for this conversion and then reset to 0.
  platform::SetUiCodePage(1251);
  const bool held = UiTextToAnsiPath(Cp1251("C:\\Задачник"), &ansi);
  platform::SetUiCodePage(0);
  // The conversion succeeds only when the system's ANSI code page is also 1251.
  EXPECT_EQ(held, platform::AnsiCodePage() == 1251);
  if (held) {
    EXPECT_EQ(ansi, Cp1251("C:\\Задачник"));
  }
}

// ---------------------------------------------------------------- AutoRun

TEST_F(WindowsTest, AutoRunWithAFailingCheck) {
  // InstallDir points to a folder without base files, so AutoRun's Install fails its check right
  // after the window shows.
  Ini("[Main]\r\nAutoRun=1\r\nInstallDir=" + Typed(temp_ / "nobase") + "\r\n");
  EXPECT_EQ(Run("OK\nclose\nYes"), kExitUserLeft);
  const std::string& t = transcript_;
  // The error follows the window, because AutoRun runs Install only after the window has been
  // shown.
  EXPECT_LT(t.find("window TInstF1"), t.find("message error \"Error\" \"You need previously")) << t;
  // Only one error is shown: the timer does not try Install again.
  EXPECT_EQ(Count(t, "message error"), 1u) << t;
  EXPECT_EQ(g_runs, 0);
}

TEST_F(WindowsTest, AutoRunInstallsWithoutAClick) {
  Ini("[Main]\r\nAutoRun=1\r\nInstallDir=" + Typed(dest_.path()) + "\r\n");
  // An empty script: the install starts without any action from the user.
  EXPECT_EQ(Run(""), kTestRunExit);
  const std::string& t = transcript_;
  EXPECT_EQ(t.find("action"), std::string::npos) << t;
  EXPECT_NE(t.find("window TInstF3"), std::string::npos) << t;
  EXPECT_EQ(g_runs, 1);
}

// The timer is disabled once the command has run, and neither Enter during
// a nested loop of the run nor a second activation starts another run.
TEST_F(WindowsTest, OneInstallationOnly) {
  Ini("[Main]\r\nAutoRun=1\r\nInstallDir=" + Typed(dest_.path()) + "\r\n");
  TInstF1* main_window = nullptr;
  bool armed_during_run = true;
  g_run = [&](TInstF3& w) {
    // The timer must already be disabled when the run starts.
    armed_during_run = main_window->timer_armed();
    // These re-entries during the run's nested loop must not start a second run.
    main_window->Button4Click();
    main_window->Timer1Timer();
    w.HandleActivate();
    w.ProcessMessages();
    return EndRun(w);
  };
  EXPECT_EQ(Run("", [&](TInstF1& w) {
              main_window = &w;
              w.Show();  // arms the timer
              EXPECT_TRUE(w.timer_armed());
              // Enter triggers Install before the armed timer falls due.
              w.HandleKey(platform::kVkReturn);  // Install before the timer falls due
            }),
            kTestRunExit);
  EXPECT_FALSE(armed_during_run);
  EXPECT_EQ(g_runs, 1);
  EXPECT_EQ(Count(transcript_, "window TInstF3"), 1u) << transcript_;
}

// ---------------------------------------------------------------- progress window

TEST_F(WindowsTest, ProgressWindowBelowTheMainWindow) {
  struct Seen {
    bool main_enabled = true, refuses_session_end = false, still_shown = false;
    int width = 0, top = 0, left = -1;
    platform::Rect bar;
    std::string status;
  } seen;
  TInstF1* main_window = nullptr;
  g_run = [&](TInstF3& w) {
    seen.main_enabled = main_window->enabled();
    seen.refuses_session_end = platform::Application::Get().refuse_session_end();
    // Close, Esc and Alt+F4 are all refused while the run is in progress.
    w.Close();  // refused
    w.HandleKey(platform::kVkEscape);
    w.HandleKey(platform::kVkAltF4);
    // The window must still be shown and have no modal result after those attempts.
    seen.still_shown = w.shown() && w.modal_result() == platform::ModalResult::kNone;
    seen.width = w.client_width();
    seen.top = w.top();
    seen.left = w.left();
    seen.bar = w["ProgressBar1"].rect;
    seen.status = w["Label1"].text;
    w.SetProgressMax(125);
    w.SetProgressPosition(40);
    // The run's return value becomes the program's exit code, so Run returns 0 here.
    return 0;
  };
  EXPECT_EQ(Run("type Edit1 " + Typed(dest_.path()) + "\nclick Button4",
                [&](TInstF1& w) { main_window = &w; }),
            0);
  EXPECT_FALSE(seen.main_enabled);
  EXPECT_TRUE(seen.refuses_session_end);
  EXPECT_TRUE(seen.still_shown);
  // The progress window is as wide as the main window and sits right below it: its top is the main
  // window's height, 267.
  EXPECT_EQ(seen.width, 681);
  EXPECT_EQ(seen.left, 0);
  EXPECT_EQ(seen.top, 267);
  EXPECT_EQ(seen.bar, (platform::Rect{5, 37, 671, 16}));
  EXPECT_EQ(seen.status, "KV for STL Install: data reading...");
  // Ending the run asks no exit question.
  EXPECT_EQ(Count(transcript_, kConfirm), 0u) << transcript_;  // the run's end asks nothing
  EXPECT_NE(transcript_.find("status TInstF3.Label1 \"KV for STL Install: data reading...\""), std::string::npos)
      << transcript_;
}

TEST_F(WindowsTest, RunShowsTheStatusAndEnds) {
  EXPECT_EQ(Run("type Edit1 " + Typed(dest_.path()) + "\nclick Button4"), kTestRunExit);
  const std::string& t = transcript_;
  // The progress window has an empty caption and is 681x65.
  const size_t window = t.find("window TInstF3 \"\" 681x65");
  ASSERT_NE(window, std::string::npos) << t;
  EXPECT_NE(t.find("control ProgressBar1 progressbar 5,37,671x16 visible", window), std::string::npos) << t;
  EXPECT_NE(t.find("status TInstF3.Label1 \"KV for STL Install\"\n", window), std::string::npos) << t;
  EXPECT_NE(t.find("hide TInstF3", window), std::string::npos) << t;
  EXPECT_FALSE(platform::FileExists(dest_ / "$$tfile$.tmp"));
}

// An exception inside a handler is shown and stays there.
TEST_F(WindowsTest, ExceptionsStopAtTheHandler) {
  // The exception thrown inside the run stops at the handler boundary, which shows it; the program
  // then ends with 2.
  g_run = [](TInstF3&) -> int { throw std::runtime_error("disk on fire"); };
  EXPECT_EQ(Run("type Edit1 " + Typed(dest_.path()) + "\nclick Button4\nOK"), kExitRolledBack);
  EXPECT_NE(transcript_.find("message error \"Error\" \"disk on fire\" [OK] -> OK"), std::string::npos) << transcript_;

  // 60 exceeds the table's 51 slots; the resulting range error is shown and the main window stays
  // open for "close".
  Product([] { ExcludeDirCount = 60; });  // beyond the table's 51 slots: ERangeError in the command
  EXPECT_EQ(Run("type Edit1 " + Typed(dest_.path()) + "\nclick Button4\nOK\nclose\nYes"), kExitUserLeft);
  EXPECT_NE(transcript_.find("message error \"Error\" \"Range check error"), std::string::npos) << transcript_;
}

// ---------------------------------------------------------------- text viewer

TEST(TextViewerTest, ParagraphRules) {
  std::vector<std::string> lines;
  // The fixture path is relative to the test's working folder.
  ASSERT_TRUE(ReadTextLines("../tests/fixtures/windows/paragraphs.txt", &lines));
  const std::vector<std::string> expected = {
      "KV for STL This is a text.",
      "",
      "- item one continued",
      "   Copyright (c) the authors of this book",
      "",
      "",
      "   opening with blanks and more",
      "* star item last line without end",
  };
  EXPECT_EQ(JoinParagraphs(lines), expected);
  EXPECT_EQ(JoinParagraphs({"This is", "a text.", "", "- item one", "continued"}),
            (std::vector<std::string>{"This is a text.", "", "- item one continued"}));
  EXPECT_EQ(JoinParagraphs({"intro", "  COPYRIGHT 2024", "Next"}),
            (std::vector<std::string>{"intro", "  COPYRIGHT 2024 Next"}));
  EXPECT_EQ(JoinParagraphs({"a", "copyrights"}), (std::vector<std::string>{"a", "copyrights"}));
  // Eight characters are too few to match, so the line is joined as a continuation.
  EXPECT_EQ(JoinParagraphs({"a", "copyrigh"}), (std::vector<std::string>{"a copyrigh"}));

  ASSERT_TRUE(ReadTextLines("../tests/fixtures/windows/license_en.txt", &lines));
  // The licence fixture mixes LF and CR line ends; both split lines.
  EXPECT_EQ(lines, (std::vector<std::string>{"Licence line", "with LF ends", "and a CR end"}));
}

TEST_F(WindowsTest, ViewerShowsTheTextAndResizes) {
  ASSERT_TRUE(platform::CopyFileTo("../tests/fixtures/windows/paragraphs.txt", dist_ / "readme_en.txt", false));
  // Button2 opens the About text and Esc closes it; with no licence file, F1 opens the About text
  // again and OK (Button1) closes it.
  Run("click Button2\nkey Esc\nkey F1\nclick Button1\nclose\nYes", [](TInstF1& w) {
    TInstF2& viewer = w.InstF2();
    EXPECT_EQ(viewer.border(), platform::BorderStyle::kSizeable);
    viewer.HandleResized(800, 500);
    // The OK button stays 8 pixels from the right edge with a width of 76, so its left is 716.
    EXPECT_EQ(viewer["Button1"].rect.left, 800 - 8 - 76);
    // Panel1 keeps its 47-pixel height at the bottom, so its top is 453.
    EXPECT_EQ(viewer["Panel1"].rect.top, 500 - 47);
    // The size is put back so that later shows use the design size.
    viewer.HandleResized(680, 451);
  });
  const std::string& t = transcript_;
  EXPECT_EQ(Count(t, "window TInstF2 \"About KV for STL [readme_en.txt]\""), 2u) << t;
  // The transcript shows the memo lines joined with CR LF.
  EXPECT_NE(t.find("\"KV for STL This is a text.\\r\\n\\r\\n- item one continued\\r\\n   Copyright"),
            std::string::npos)
      << t;
  EXPECT_EQ(Count(t, "hide TInstF2"), 2u) << t;
}

TEST_F(WindowsTest, UnreadableAboutFileShowsNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a file that exists and cannot be read";
#else
  ASSERT_TRUE(platform::RemoveFile(dist_ / "readme_en.txt"));
  // /proc/self/mem exists and opens, and reading it from its start fails.
  ASSERT_EQ(::symlink("/proc/self/mem", platform::HostPath(dist_ / "readme_en.txt").c_str()), 0);
  std::vector<std::string> lines;
  EXPECT_FALSE(ReadTextLines(dist_ / "readme_en.txt", &lines));
  EXPECT_EQ(Run("click Button2\nclose\nYes"), kExitUserLeft);
  // An unreadable file shows no viewer, just like a missing one.
  EXPECT_EQ(transcript_.find("window TInstF2"), std::string::npos) << transcript_;
#endif
}

// ---------------------------------------------------------------- environment dialog

TEST_F(WindowsTest, EnvironmentDialogOkRuleAndMarks) {
  // "delphi7" is written in lower case in the ini, yet it matches the first environment's code and
  // ends up upper-cased in the list.
  Ini("[ExcludeDir]\r\n1=delphi7\r\n2=SAMPLES\r\n");
  Product([] { EnvCount = 9; });
  std::vector<std::string> excluded;
  g_run = [&](TInstF3& w) {
    excluded = ExcludedFolders;
    return EndRun(w);
  };
  int height = 0, prompt = 0;
  std::vector<bool> enabled;
  // In the first Install, the third item is unchecked and then Cancel is chosen, so no run starts.
  // In the second, the second item is also unchecked and OK is chosen.
  Run("type Edit1 " + Typed(dest_.path()) +
          "\nclick Button4\ncheck 3 off\nCancel\nclick Button4\ncheck 2 off\nOK",
      [&](TInstF1& w) {
        TInstF4& d = w.InstF4();
        height = d.client_height();
        prompt = d["StaticText1"].rect.height;
        // Item 0 starts unchecked because its code is named in [ExcludeDir].
        EXPECT_FALSE(d.Checked(0));  // DELPHI7 named in [ExcludeDir]
        EXPECT_TRUE(d.Checked(1));
        // Unchecking every item disables OK; checking one enables it again.
        for (int i = 0; i < 9; ++i) d.HandleItemCheck("CheckListBox1", i, false);
        enabled.push_back(d["Button1"].enabled);
        d.HandleItemCheck("CheckListBox1", 4, true);
        enabled.push_back(d["Button1"].enabled);
        // Restores the opening marks (only item 0 off) before the scripted actions run.
        for (int i = 0; i < 9; ++i) d.HandleItemCheck("CheckListBox1", i, i != 0);
        enabled.push_back(d["Button1"].enabled);
      });
  EXPECT_EQ(enabled, (std::vector<bool>{false, true, true}));
  // The dialog's height grows with the prompt text's height: 46 plus the prompt plus 185.
  EXPECT_EQ(height, 46 + prompt + 185);
  EXPECT_GT(prompt, 13);
  const std::string& t = transcript_;
  EXPECT_EQ(Count(t, "window TInstF4 \"Environments\""), 2u) << t;
  // Marks survive the cancelled run: item 3 is still unchecked the second time.
  const size_t second = t.find("window TInstF4", t.find("window TInstF4") + 1);
  // The marks kept from the cancelled attempt: the first and third entries are unchecked, and the
  // second is still checked before "check 2 off".
  EXPECT_NE(t.find("[ ] Borland Delphi 7|[x] Borland Delphi 2006|[ ] Free Pascal Lazarus 1", second),
            std::string::npos)
      << t;
  // Unchecked environments' codes come first, in list order, followed by the other [ExcludeDir]
  // entries upper-cased; DELPHI7 appears only once.
  EXPECT_EQ(excluded, (std::vector<std::string>{"DELPHI7", "DELPHI10", "LAZARUS1", "SAMPLES"}));
}

TEST_F(WindowsTest, EnvironmentDialogAllowNone) {
  Product([] {
    EnvCount = 3;
    EnvAllowNone = true;
  });
  Run("close\nYes", [](TInstF1& w) {
    TInstF4& d = w.InstF4();
    for (int i = 0; i < 3; ++i) d.HandleItemCheck("CheckListBox1", i, false);
    // With EnvAllowNone, OK stays enabled even when no item is checked.
    EXPECT_TRUE(d["Button1"].enabled);
  });
}

TEST_F(WindowsTest, NoEnvironmentsNoDialog) {
  Ini("[ExcludeDir]\r\n1=delphi7\r\n2=SAMPLES\r\n");
  std::vector<std::string> excluded;
  g_run = [&](TInstF3& w) {
    excluded = ExcludedFolders;
    return EndRun(w);
  };
  EXPECT_EQ(Run("type Edit1 " + Typed(dest_.path()) + "\nclick Button4"), kTestRunExit);
  // Without the test setting EnvCount, no environment dialog opens, and only the [ExcludeDir]
  // entries, upper-cased, are excluded.
  EXPECT_EQ(transcript_.find("TInstF4"), std::string::npos);
  EXPECT_EQ(excluded, (std::vector<std::string>{"DELPHI7", "SAMPLES"}));
}

}  // namespace
}  // namespace app

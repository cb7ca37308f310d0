/*
 * Checks that PrepareProgramData, called after StartLocaleUnit, settles the final interface
 * language and fills the folders, the setup.ini options, the archive data and the product strings,
 * and that PrintConfig reports them. The fixture writes a setup.ini and a first volume beside a
 * setup program in a temporary folder. On non-Windows builds KVSETUP_ROOT points at a temporary
 * prefix and LC_ALL sets the system language that the locale unit sees. Language state and setup
 * options are globals that every test shares, so they are reset both before and after each test.
 */
#include <gtest/gtest.h>

#include "platform/ui_test_support.h"

#include <cstdlib>
#include <string>

#include "app/app_test_support.h"
#include "app/folders.h"
#include "app/messages.h"
#include "app/print_config.h"
#include "app/product.h"
#include "app/program_data.h"
#include "app/select_language.h"
#include "app/setup_config.h"
#include "platform/paths.h"
#include "platform/system_test_support.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

// A setup program in a temporary distribution folder with its setup.ini and
// first volume.
class ProgramDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kvtest::ResetLanguage();
    // Each entry here is checked below: InstallDir with the %PROGRAMFILESDIR% placeholder,
    // AutoRun=1, a Params value and one [ExcludeDir] entry.
    ASSERT_TRUE(kvtest::WriteBytes(temp_ / "setup.ini",
                                   "[Main]\r\nInstallDir=%PROGRAMFILESDIR%\\Kavrino\\KV4\r\nAutoRun=1\r\n"
                                   "[Setup]\r\nParams=/demo\r\n[ExcludeDir]\r\n1=SAMPLES\r\n"));
    // The first volume only has to exist: with a volume count of 1, no further volume is looked
    // for.
    ASSERT_TRUE(kvtest::WriteBytes(temp_ / "setup.dat", "PK"));
  }
  void TearDown() override {
    kvtest::ResetLanguage();
    ResetSetupOptions();
  }
  kvtest::TempDir temp_;
  const std::string program_ = temp_ / "setup.exe";
#ifndef _WIN32
  kvtest::TempDir prefix_;
  // Declared after prefix_, so the variable is set once the prefix folder exists and is restored
  // before that folder is removed.
  kvtest::ScopedEnv root_{"KVSETUP_ROOT", platform::HostPath(prefix_.path())};
#endif
};

TEST_F(ProgramDataTest, CreationOrderFillsEverything) {
#ifndef _WIN32
  kvtest::ScopedEnv all("LC_ALL", "en_US.UTF-8");
  ASSERT_TRUE(platform::ForceDirectories(prefix_ / "drive_c\\Program Files"));
#endif
  // The start-up choice reads Russian (129), and on a system that is not Russian
  // PrepareProgramData overrides it with English (131).
  StartLocaleUnit({"-lru"});  // the start-up choice; not final on a non-Russian system
  if (GetSystemLanguage() == "ru") GTEST_SKIP() << "needs a system that is not Russian";
  EXPECT_EQ(GetCurrentLanguage(), "ru");
  PrepareProgramData(program_);
  EXPECT_EQ(GetCurrentLanguage(), "en");
  EXPECT_EQ(SourceDir, temp_.path());
  EXPECT_FALSE(ProgramFilesDir.empty());
  // The placeholder is replaced by ProgramFilesDir, and the rest of the value is kept as written.
  EXPECT_EQ(IniInstallDir, ProgramFilesDir + "\\Kavrino\\KV4");
  EXPECT_TRUE(AutoRun);
  // The final language option is appended to the ini's Params value: "/demo" plus " -len".
  EXPECT_EQ(ParamsOverride, "/demo -len");
  EXPECT_EQ(ExcludeDirCount, 1);
  EXPECT_EQ(ArchiveName, "setup.dat");
  EXPECT_EQ(VolumeCount, 1);
  EXPECT_EQ(ProductVersion, "1.1");
  EXPECT_EQ(SetupCaption, "KV for STL Install");
  EXPECT_EQ(Links[0].LinkDir, ProgramsMenuDir + "\\KV for STL");
  EXPECT_EQ(CaptionInstall, "Install");
}

TEST_F(ProgramDataTest, RussianSystemAsksTheLanguageDialog) {
#ifndef _WIN32
  kvtest::ScopedEnv all("LC_ALL", "ru_RU.UTF-8");
#endif
  StartLocaleUnit({});
  if (GetSystemLanguage() != "ru") GTEST_SKIP() << "needs a Russian system";
  // There is no application object here, so SelectLanguage answers with the dialog's
  // pre-selection, which is Russian for a Russian UI language.
  PrepareProgramData(program_);  // no window: the pre-selection (Russian UI) answers
  EXPECT_EQ(GetCurrentLanguage(), "ru");
  EXPECT_EQ(ParamsOverride, "/demo -lru");
  EXPECT_EQ(CaptionInstall, Cp1251("Установка"));

  kvtest::ResetLanguage();
  {
    // With a scripted UI the dialog is really shown, and the "English" answer overrides both the
    // pre-selection and the -lru option.
    kvtest::ScriptedUi ui("English", platform::HostPath(temp_ / "transcript.txt"));
    StartLocaleUnit({"-lru"});
    PrepareProgramData(program_);
    EXPECT_NE(ui.Transcript().find("action English\n"), std::string::npos);
  }
  EXPECT_EQ(GetCurrentLanguage(), "en");
  EXPECT_EQ(ParamsOverride, "/demo -len");
  EXPECT_EQ(CaptionInstall, "Install");
}

TEST_F(ProgramDataTest, PrintConfigShowsFoldersOptionsAndLanguage) {
  StartLocaleUnit({"-len"});
  // Each needle is a fragment of one report line: folder names, the AutoRun value, the language
  // source, Params, the excluded folder, the volume state and the configured destination.
  const std::string report = PrintConfig(program_, {"-len"});
  for (const char* expected : {"ProgramFilesDir", "SystemDir", "ProgramsMenuDir", "DesktopDir", "[Main] AutoRun",
                               "1 (on)", "final language", "-l option", "/demo -l", "SAMPLES", "present",
                               "Kavrino\\KV4  ([Main] InstallDir)"})
    EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
}

}  // namespace
}  // namespace app

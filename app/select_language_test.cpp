/*
 * Checks the language dialog's content for the Russian UI language and for other values, the
 * answer for each way of closing the dialog through scripted automation, and the headless answer
 * that follows the system's UI language. The windowed cases also check the dialog's size and
 * control layout as recorded in the transcript.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/language.h"
#include "app/select_language.h"
#include "platform/paths.h"
#include "platform/system_test_support.h"
#include "platform/ui_test_support.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

TEST(SelectLanguageTest, OnlyRussianUiLanguagePreselectsRussian) {
  const LanguageDialog ru = CreateLanguageDialog(1049);
  EXPECT_EQ(ru.caption, "Language");
  EXPECT_EQ(ru.label, Cp1251("Выберите язык:"));
  EXPECT_EQ(ru.radio1, "English");
  EXPECT_EQ(ru.radio2, Cp1251("Русский"));
  EXPECT_FALSE(ru.radio1_checked);
  EXPECT_TRUE(ru.radio2_checked);
  EXPECT_EQ(ru.focused_radio, 2);
  // These include a Russian sublanguage (0x0819) and zero: only the exact value 1049 gives the
  // Russian texts.
  for (uint16_t other : {uint16_t{0x0409}, uint16_t{0x0819}, uint16_t{0x0422}, uint16_t{0}}) {
    const LanguageDialog en = CreateLanguageDialog(other);
    EXPECT_EQ(en.caption, "Language") << other;
    EXPECT_EQ(en.label, "Select a language:") << other;
    EXPECT_EQ(en.radio2, "Russian") << other;
    EXPECT_TRUE(en.radio1_checked) << other;
    EXPECT_FALSE(en.radio2_checked) << other;
    EXPECT_EQ(en.focused_radio, 1) << other;
  }
}

// Every way of closing the dialog answers with the radio selection of that
// moment, driven through the automation as a person would.
TEST(SelectLanguageTest, AnswerIsTheRadioSelectionAtClose) {
  // Each case is a script of automation lines and the answer expected from SelectLanguage.
  const struct {
    const char* answers;
    const char* expect;
  } cases[] = {
      {"Russian", "ru"},
      {"English", "en"},
      {"click RadioButton2\nkey Enter", "ru"},
      {"click RadioButton2\nkey Esc", "ru"},
      {"click RadioButton1\nclose", "en"},
      {"click RadioButton2\nclick Button1", "ru"},
      {"dblclick RadioButton2", "ru"},
      {"click RadioButton2\ndblclick RadioButton1", "en"},
  };
  // A fresh temporary folder and a fresh scripted UI per case keep each transcript separate.
  for (const auto& c : cases) {
    kvtest::TempDir temp;
    kvtest::ScriptedUi ui(c.answers, platform::HostPath(temp / "transcript.txt"));
    EXPECT_EQ(SelectLanguage(), c.expect) << c.answers;
    const std::string t = ui.Transcript();
    // The transcript records the window and its controls when it is shown, so the dialog's size
    // and positions are fixed here as well.
    EXPECT_NE(t.find("window TSelLangForm \"Language\" 212x149\n"), std::string::npos) << t;
    EXPECT_NE(t.find("control Button1 button 69,114,75x25 visible \"OK\""), std::string::npos) << t;
    EXPECT_NE(t.find("control RadioButton1 radio 40,41,113x17 visible"), std::string::npos) << t;
    EXPECT_NE(t.find("control Bevel1 bevel 9,8,193x92 visible"), std::string::npos) << t;
  }
}

// Without a window the pre-selection answers: Russian only for a Russian UI.
TEST(SelectLanguageTest, HeadlessAnswerFollowsTheUiLanguage) {
#ifdef _WIN32
  // A Windows test cannot change the system language, so the expected answer comes from the
  // environment.
  const char* expect = std::getenv("KV_EXPECT_LANG");
  if (expect == nullptr) GTEST_SKIP() << "KV_EXPECT_LANG not set";
  EXPECT_EQ(SelectLanguage(), expect);
#else
  {
    kvtest::ScopedEnv all("LC_ALL", "ru_RU.UTF-8");
    EXPECT_EQ(SelectLanguage(), "ru");
  }
  {
    // With LC_ALL unset the more specific variables decide; the answer follows LC_MESSAGES, not
    // LANG.
    kvtest::ScopedEnv all("LC_ALL", std::nullopt), messages("LC_MESSAGES", "en_US.UTF-8"),
        lang("LANG", "ru_RU.UTF-8");  // Russian locale, English user interface
    EXPECT_EQ(SelectLanguage(), "en");
  }
#endif
}

}  // namespace
}  // namespace app

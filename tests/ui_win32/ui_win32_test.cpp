// The win32 backend with real windows (under Wine with an X display): each
// scenario runs twice in one process, once with the real windows and once
// with the script backend, from the same answers; the transcripts must be the
// same line for line, and the answers what a person's input gives.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/language.h"
#include "app/select_language.h"
#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/paths.h"
#include "platform/ui_texts.h"
#include "platform/win32/ui_win32.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::Application;
using platform::Form;
using platform::ModalResult;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::wstring WindowText(HWND hwnd) {
  wchar_t buf[256] = {};
  GetWindowTextW(hwnd, buf, 256);
  return buf;
}

class Win32UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::Win32DisplayAvailable()) GTEST_SKIP() << "no display: run through tests/ui_win32/run-under-x";
  }
  void TearDown() override {
    platform::SetWin32IdleHook(nullptr);
    platform::ResetToolkitTexts();
    platform::SetUiCodePage(0);
  }

  // Runs `scenario` with the backend given, the answers loaded and a fresh
  // transcript; returns the transcript.
  std::string RunWith(bool win32, const std::string& answers, const std::function<void()>& scenario) {
    Application& app = Application::Get();
    app.Reset();
    app.InitializeWith(win32 ? platform::MakeWin32Backend() : platform::MakeScriptBackend());
    EXPECT_STREQ(app.backend().Name(), win32 ? "win32" : "script");
    platform::ProgramAnswers().Load(answers);
    const std::string path = temp_ / (win32 ? "win32.txt" : "script.txt");
    platform::Transcript::Get().OpenFile(path);
    platform::SetUi(&platform::FormsUi());
    scenario();
    platform::Transcript::Get().Close();
    platform::SetUi(nullptr);
    app.Reset();
    return ReadFile(path);
  }

  // Both backends; the win32 transcript is returned after the comparison.
  std::string RunBoth(const std::string& answers, const std::function<void()>& scenario,
                      const std::function<void()>& check) {
    const std::string real = RunWith(true, answers, scenario);
    check();
    const std::string script = RunWith(false, answers, scenario);
    check();
    EXPECT_EQ(real, script) << "answers:\n" << answers;
    return real;
  }

  kvtest::TempDir temp_;
};

// Enter, Esc, a double click, the close button and Alt+F4 all close the
// language dialog with the radio selection of that moment.
TEST_F(Win32UiTest, LanguageDialogReturnsTheSelectionHoweverItCloses) {
  const struct {
    const char* answers;
    const char* expect;
  } cases[] = {
      {"click RadioButton2\nkey Enter", "ru"},  // the focus is on the radio: Enter reaches the default button
      {"click RadioButton2\nkey Esc", "ru"},    // OK is also the cancel button
      {"key Esc", "en"},
      {"dblclick RadioButton2", "ru"},
      {"click RadioButton2\nclose", "ru"},
      {"click RadioButton2\nclick RadioButton1\nkey Alt+F4", "en"},
      {"Russian", "ru"},
      {"English", "en"},
  };
  for (const auto& c : cases) {
    std::string answer;
    const std::string t = RunBoth(
        c.answers,
        [&] {
          app::TSelLangForm dialog(0x0409);
          dialog.ShowModal();
          answer = dialog.EnglishChecked() ? "en" : "ru";
        },
        [&] { EXPECT_EQ(answer, c.expect) << c.answers; });
    EXPECT_NE(t.find("window TSelLangForm \"Language\" 212x149\n"), std::string::npos) << t;
    EXPECT_NE(t.find("hide TSelLangForm\n"), std::string::npos) << t;
  }
}

// The real window: the layout's client size, every control at its rectangle,
// the caption and Russian texts through the W functions whatever the
// system's code page, and the pre-selected radio button with the focus.
TEST_F(Win32UiTest, LanguageDialogWindowFollowsTheLayout) {
  platform::SetUiCodePage(1251);
  bool inspected = false;
  platform::SetWin32IdleHook([&](Form& front) {
    if (inspected) return;
    inspected = true;
    HWND hwnd = platform::Win32FormWindow(front);
    ASSERT_NE(hwnd, nullptr);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 212);
    EXPECT_EQ(client.bottom, 149);
    EXPECT_EQ(WindowText(hwnd), L"Language");
    EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE) & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_SYSMENU), WS_SYSMENU);
    for (const platform::Control& c : front.controls()) {
      HWND child = platform::Win32ControlWindow(front, c.name);
      if (c.kind == platform::ControlKind::kLabel || c.kind == platform::ControlKind::kBevel) {
        EXPECT_EQ(child, nullptr) << c.name;  // painted by the form
        continue;
      }
      ASSERT_NE(child, nullptr) << c.name;
      RECT r;
      GetWindowRect(child, &r);
      MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
      EXPECT_EQ(r.left, c.rect.left) << c.name;
      EXPECT_EQ(r.top, c.rect.top) << c.name;
      EXPECT_EQ(r.right - r.left, c.rect.width) << c.name;
      EXPECT_EQ(r.bottom - r.top, c.rect.height) << c.name;
    }
    HWND russian = platform::Win32ControlWindow(front, "RadioButton2");
    EXPECT_EQ(WindowText(russian), L"Русский");
    EXPECT_EQ(SendMessageW(russian, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(GetFocus(), russian);
    HWND ok = platform::Win32ControlWindow(front, "Button1");
    EXPECT_EQ(GetWindowLongW(ok, GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
  });
  std::string answer;
  RunWith(true, "key Enter", [&] {
    app::TSelLangForm dialog(0x0419);
    dialog.ShowModal();
    answer = dialog.EnglishChecked() ? "en" : "ru";
  });
  EXPECT_TRUE(inspected);
  EXPECT_EQ(answer, "ru");
}

// A message box: Esc and the close button give its "no" answer, Enter its
// default (first) button; the transcript line is that of the script backend.
TEST_F(Win32UiTest, MessageBoxAnswersAsAPersonsKeysGive) {
  using platform::MsgKind;
  const struct {
    unsigned buttons;
    const char* answers;
    ModalResult expect;
  } cases[] = {
      {platform::kBtnYes | platform::kBtnNo, "key Esc", ModalResult::kNo},
      {platform::kBtnYes | platform::kBtnNo, "close", ModalResult::kNo},
      {platform::kBtnYes | platform::kBtnNo, "key Enter", ModalResult::kYes},
      {platform::kBtnYes | platform::kBtnNo, "No", ModalResult::kNo},
      {platform::kBtnRetry | platform::kBtnIgnore | platform::kBtnCancel, "key Esc", ModalResult::kCancel},
      {platform::kBtnRetry | platform::kBtnIgnore, "key Alt+F4", ModalResult::kIgnore},
      {platform::kBtnOk, "key Esc", ModalResult::kOk},
  };
  for (const auto& c : cases) {
    ModalResult result = ModalResult::kNone;
    const std::string t = RunBoth(
        c.answers, [&] { result = platform::ShowMessageForm("Exit?\r\nReally?", "", MsgKind::kConfirmation, c.buttons); },
        [&] { EXPECT_EQ(result, c.expect) << c.answers; });
    EXPECT_NE(t.find("message confirmation \"Confirm\" \"Exit?\\r\\nReally?\""), std::string::npos) << t;
  }
}

// The folder dialog: a folder that does not exist asks first; No keeps the
// dialog open, Yes accepts; nothing is created.
TEST_F(Win32UiTest, FolderDialogAsksBeforeAFolderThatDoesNotExist) {
  // Apart from the transcripts, which the file list would show.
  const std::string start = temp_ / "start";
  platform::ForceDirectories(start);
  const std::string missing = platform::JoinPath(start, "New Folder");
  const std::string answers = "type DirEdit " + missing + "\nclick OKButton\nNo\nclick OKButton\nYes\n";
  bool chosen = false;
  std::string folder;
  const std::string t = RunBoth(
      answers,
      [&] {
        folder = start;
        chosen = platform::ShowFolderDialog("", folder);
      },
      [&] {
        EXPECT_TRUE(chosen);
        EXPECT_EQ(folder, missing);
        EXPECT_FALSE(platform::DirectoryExists(missing));
      });
  EXPECT_NE(t.find("[Yes,No] -> No\n"), std::string::npos) << t;
  EXPECT_NE(t.find("[Yes,No] -> Yes\n"), std::string::npos) << t;
}

// Key preview: the form sees F1 and Esc before its controls; typing replaces
// the text of the real edit field, and the form hears of it.
class PreviewForm final : public Form {
 public:
  PreviewForm() : Form("TInstF1") {}
  std::vector<int> keys;
  std::vector<std::string> changes;

 protected:
  void OnKeyDown(int vk) override { keys.push_back(vk); }
  void OnTextChanged(const std::string& control) override { changes.push_back(control + "=" + (*this)[control].text); }
};

TEST_F(Win32UiTest, KeyPreviewAndTypingReachTheForm) {
  platform::SetUiCodePage(1251);
  std::wstring shown;
  platform::SetWin32IdleHook([&](Form& front) {
    shown = WindowText(platform::Win32ControlWindow(front, "Edit1"));
  });
  const std::string path = "C:\\Программы\\KV4";
  std::vector<int> keys;
  std::vector<std::string> changes;
  RunBoth(
      "key F1\ntype Edit1 " + path + "\nkey Esc\nclose\n",
      [&] {
        PreviewForm form;
        form.ShowModal();
        keys = form.keys;
        changes = form.changes;
      },
      [&] {
        EXPECT_EQ(keys, (std::vector<int>{platform::kVkF1, platform::kVkEscape}));
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0], "Edit1=" + platform::Utf8ToCp1251(path));
      });
  EXPECT_EQ(shown, L"C:\\Программы\\KV4");  // the real field, before the last action
}

// Answers that run out, or do not fit the window in front, end the program
// with code 5 under the real windows too.
TEST_F(Win32UiTest, MisfitOrNoAnswersLeftEndsWithCode5) {
  for (const char* answers : {"click NoSuchButton", ""}) {
    EXPECT_EXIT(
        {
          Application& app = Application::Get();
          app.Reset();
          app.InitializeWith(platform::MakeWin32Backend());
          platform::ProgramAnswers().Load(answers);
          platform::SetUi(&platform::FormsUi());
          platform::ShowMessageForm("?", "", platform::MsgKind::kConfirmation, platform::kBtnYes | platform::kBtnNo);
        },
        ::testing::ExitedWithCode(5), "")
        << answers;
  }
}

}  // namespace

namespace {

// A check list: a click on an item's box checks it, as "check <n> on|off"
// does; a box that already shows the wanted mark is left alone. The list
// shows whole items only.
TEST_F(Win32UiTest, CheckListItemsFollowTheirClicks) {
  std::vector<bool> marks;
  int list_height = 0, window_height = -1;
  platform::SetWin32IdleHook([&](Form& front) {
    HWND list = platform::Win32ControlWindow(front, "CheckListBox1");
    if (list == nullptr) return;
    RECT r;
    GetClientRect(list, &r);
    window_height = r.bottom;
    list_height = front["CheckListBox1"].rect.height;
  });
  RunBoth(
      "check 2 on\ncheck 3 off\ncheck 1 on\ncheck 1 off\nOK\n",
      [&] {
        Form env("TInstF4");
        env.SetItems("CheckListBox1", {"Visual C++", "Borland C++", "Dev-C++", "Code::Blocks"});
        env.SetItemChecked("CheckListBox1", 2, true);
        env.SetClientSize(359, 46 + 13 + 185);
        EXPECT_EQ(env.ShowModal(), ModalResult::kOk);
        marks = env["CheckListBox1"].item_checked;
      },
      [&] { EXPECT_EQ(marks, (std::vector<bool>{false, true, false, false})); });
  EXPECT_EQ(list_height, 182);
  EXPECT_GT(window_height, 0);
  EXPECT_EQ(window_height % 13, 0) << window_height;
  EXPECT_GT(window_height, list_height - 13 - 4);
}

}  // namespace

// The win32 backend with real windows (under Wine with an X display): each
// scenario runs twice in one process, once with the real windows and once
// with the script backend, from the same answers; the transcripts must be the
// same line for line, and the answers what a person's input gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/language.h"
#include "app/select_language.h"
#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/layout.h"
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

namespace {

BOOL CALLBACK CountVisibleForm(HWND hwnd, LPARAM lp) {
  wchar_t name[32] = {};
  GetClassNameW(hwnd, name, 32);
  if (IsWindowVisible(hwnd) && lstrcmpW(name, L"KvSetupForm") == 0) ++*reinterpret_cast<int*>(lp);
  return TRUE;
}

// The visible form windows of this thread.
int VisibleFormWindows() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), &CountVisibleForm, reinterpret_cast<LPARAM>(&count));
  return count;
}

// While the installation runs, a request to end the Windows session is
// refused by every top-level window of the program (the form and the
// application's own window); otherwise it is granted.
TEST_F(Win32UiTest, SessionEndIsRefusedWhileTheFlagIsSet) {
  LRESULT refused_form = -1, refused_app = -1, granted_form = -1, granted_app = -1;
  platform::SetWin32IdleHook([&](Form& front) {
    HWND form = platform::Win32FormWindow(front);
    ASSERT_NE(form, nullptr);
    HWND app = GetWindow(form, GW_OWNER);
    ASSERT_NE(app, nullptr);
    Application::Get().SetRefuseSessionEnd(true);
    refused_form = SendMessageW(form, WM_QUERYENDSESSION, 0, 0);
    refused_app = SendMessageW(app, WM_QUERYENDSESSION, 0, 0);
    Application::Get().SetRefuseSessionEnd(false);
    granted_form = SendMessageW(form, WM_QUERYENDSESSION, 0, 0);
    granted_app = SendMessageW(app, WM_QUERYENDSESSION, 0, 0);
  });
  RunWith(true, "close", [&] {
    Form progress("TInstF3");
    progress.ShowModal();
  });
  EXPECT_EQ(refused_form, FALSE);
  EXPECT_EQ(refused_app, FALSE);
  EXPECT_NE(granted_form, FALSE);
  EXPECT_NE(granted_app, FALSE);
}

// A form minimized before it was ever shown (the main window when an archive
// volume is missing) gets no window, so nothing flashes up; shown later, it
// goes straight to the task bar.
TEST_F(Win32UiTest, AFormMinimizedBeforeItsShowNeverShowsNormally) {
  Application& app = Application::Get();
  app.Reset();
  app.InitializeWith(platform::MakeWin32Backend());
  {
    Form main("TInstF1");
    main.SetMinimized(true);
    main.SetCaption("changed while hidden");
    EXPECT_EQ(platform::Win32FormWindow(main), nullptr);
    EXPECT_EQ(VisibleFormWindows(), 0);
    main.Show();
    HWND hwnd = platform::Win32FormWindow(main);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_EQ(WindowText(hwnd), L"changed while hidden");
    main.Hide();
  }
  app.Reset();
}

// New memo lines are shown from the first, with the caret at the start, even
// after the user scrolled the old ones to their end.
TEST_F(Win32UiTest, MemoLinesShowFromTheStart) {
  std::vector<std::string> first, second;
  for (int i = 0; i < 200; ++i) {
    first.push_back("old line " + std::to_string(i));
    second.push_back("new line " + std::to_string(i));
  }
  int top_before = -1, top_after = -1, top_shown = -1;
  DWORD sel_after = 1, sel_shown = 1;
  bool done = false;
  platform::SetWin32IdleHook([&](Form& front) {
    if (done) return;
    done = true;
    HWND memo = platform::Win32ControlWindow(front, "Memo1");
    ASSERT_NE(memo, nullptr);
    top_shown = static_cast<int>(SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0));
    SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&sel_shown), 0);
    // As a person scrolls to the end.
    const int end = GetWindowTextLengthW(memo);
    SendMessageW(memo, EM_SETSEL, end, end);
    SendMessageW(memo, EM_SCROLLCARET, 0, 0);
    top_before = static_cast<int>(SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0));
    front.SetLines("Memo1", second);
    top_after = static_cast<int>(SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0));
    SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&sel_after), 0);
  });
  RunWith(true, "OK", [&] {
    Form viewer("TInstF2");
    viewer.SetLines("Memo1", first);
    viewer.SetFocus("Memo1");
    viewer.ShowModal();
  });
  EXPECT_EQ(top_shown, 0);
  EXPECT_EQ(sel_shown, 0u);
  EXPECT_GT(top_before, 100);
  EXPECT_EQ(top_after, 0);
  EXPECT_EQ(sel_after, 0u);
}

// The layer's text widths, from which it wraps and sizes texts, are those
// the real font gives on the screen (within its hinting, which rounds each
// glyph at small sizes): Cyrillic and ASCII, at the program's font heights.
TEST(Win32TextWidths, LayerWidthsFollowTheScreenFont) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  const char* texts[] = {
      "Задачник будет установлен в следующем каталоге:",
      "Электронный задачник по стандартной библиотеке шаблонов C++",
      "ЖЩШЮЫМДФ жщшюымдф ЁёЇїЄє «Выбор» — №1",
      "Select the directory where you would like KV for STL to be installed:",
  };
  for (int height : {-11, -12, -15, -17, -20}) {
    HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, RUSSIAN_CHARSET, 0, 0, 0, 0, L"Arial");
    HGDIOBJ old = SelectObject(dc, font);
    for (const char* utf8 : texts) {
      wchar_t wide_buf[256] = {};
      const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide_buf, 256) - 1;
      const std::wstring wide(wide_buf, static_cast<size_t>(std::max(0, n)));
      SIZE size{};
      GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
      platform::FontSpec spec;
      spec.name = "Arial";
      spec.height = height;
      const int ours = platform::TextWidthPixels(spec, platform::Utf8ToCp1251(utf8));
      EXPECT_LE(std::abs(ours - static_cast<int>(size.cx)), 2 + size.cx / 25)
          << utf8 << " at " << height << ": layer " << ours << ", screen " << size.cx;
    }
    SelectObject(dc, old);
    DeleteObject(font);
  }
  DeleteDC(dc);
}

}  // namespace

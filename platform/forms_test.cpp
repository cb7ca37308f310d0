/*
 * Tests for the forms layer: the layout tables, docking and anchoring, auto-sized labels, message
 * boxes, the folder dialog, and automation through answers and transcript. Most tests create a
 * kvtest::ScriptedUi with the answers text and a transcript path. The code under test takes one
 * action a line from those answers and writes its events to the transcript, and the tests then
 * search that text with Has. Tests that change the code page or the toolkit texts restore them
 * afterwards, because those settings outlive the test. The exit-code-5 cases run as death tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/layout.h"
#include "platform/paths.h"
#include "platform/ui_test_support.h"
#include "platform/ui_texts.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// The transcript checks pass whole event lines ending in "\n", so a prefix of a longer line does
// not match.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(LayoutTest, EveryWindowOfTheProgramIsInTheTables) {
  for (const char* name : {"TSelLangForm", "TInstF1", "TInstF2", "TInstF3", "TInstF4", "TSelectDirDlg"})
    EXPECT_NE(FindLayout(name), nullptr) << name;
  const FormLayout* main = FindLayout("TInstF1");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->client_width, 681);
  EXPECT_EQ(main->client_height, 267);
  EXPECT_TRUE(main->key_preview);
  // Label2, the shadow, is created before Label1 so that Label1 is drawn above it.
  ASSERT_GE(main->controls.size(), 2u);
  EXPECT_EQ(main->controls[0].name, "Label2");
  EXPECT_EQ(main->controls[1].name, "Label1");
  // Rgb packs 0 | 0 << 8 | 192 << 16 = 0x00C00000: the blue part sits in the high byte, as in
  // 0x00BBGGRR.
  EXPECT_EQ(main->controls[1].font.color, Rgb(0, 0, 192));
  EXPECT_TRUE(main->controls[1].font.bold && main->controls[1].font.italic);
}

TEST(LayoutTest, FaultsNameTheirLine) {
  std::vector<FormLayout> out;
  std::string error;
  EXPECT_FALSE(ParseLayouts("form A\n  client 1 2\ncontrol B spinner 1 2 3 4\n", &out, &error));
  EXPECT_EQ(error, "layouts, line 3: unknown control kind");
  EXPECT_FALSE(ParseLayouts("control B label 1 2 3 4\n", &out, &error));
  EXPECT_EQ(error, "layouts, line 1: control before any form");
  EXPECT_FALSE(ParseLayouts("form A\n  caption \"open\n", &out, &error));
  EXPECT_EQ(error, "layouts, line 2: unclosed quote");
}

// Docked panels, a client-docked memo and a button anchored to its panel's
// right edge follow the window's size.
TEST(FormTest, DockingAndAnchoringFollowTheClientSize) {
  Form viewer("TInstF2");
  EXPECT_EQ(viewer["Panel1"].rect, (Rect{0, 404, 680, 47}));
  EXPECT_EQ(viewer["Memo1"].rect, (Rect{0, 0, 680, 404}));
  EXPECT_EQ(viewer["Button1"].rect, (Rect{596, 12, 76, 25}));
  // Worked: the bottom-docked panel keeps its height 47, so its top is 300 - 47 = 253. The
  // client-docked memo fills the remaining 253. The anchored button keeps its right distance 680 -
  // 596 - 76 = 8, so its left becomes 800 - 8 - 76 = 716.
  viewer.HandleResized(800, 300);
  EXPECT_EQ(viewer["Panel1"].rect, (Rect{0, 253, 800, 47}));
  EXPECT_EQ(viewer["Memo1"].rect, (Rect{0, 0, 800, 253}));
  EXPECT_EQ(viewer["Button1"].rect, (Rect{716, 12, 76, 25}));  // still 8 from the right edge

  // The check list shows whole items only: its height is a multiple of 13.
  Form env("TInstF4");
  // A client height of 46 + 13 + 185 = 244 leaves the check list 182 pixels, which is 14 whole
  // items of 13.
  env.SetClientSize(359, 46 + 13 + 185);
  EXPECT_EQ(env["CheckListBox1"].rect.height % 13, 0);
  EXPECT_EQ(env["CheckListBox1"].rect.height, 182);
}

TEST(FormTest, AutoSizedLabelTakesTheWidthOfItsText) {
  Form main("TInstF1");
  main.SetText("Label5", "Select the directory");
  const int short_width = main["Label5"].rect.width;
  main.SetText("Label5", "Select the directory where you would like KV for STL to be installed:");
  EXPECT_GT(main["Label5"].rect.width, short_width);
  // The label's width is exactly the text's width in pixels, with no margin added.
  EXPECT_EQ(main["Label5"].rect.width, TextWidthPixels(main["Label5"].font, main["Label5"].text));
}

class MessageBoxTest : public ::testing::Test {
 protected:
  // Toolkit texts and the code page are process-wide, so they are restored here for the tests that
  // follow.
  void TearDown() override {
    ResetToolkitTexts();
    SetUiCodePage(0);
  }
  kvtest::TempDir temp_;
  std::string transcript_ = HostPath(temp_ / "transcript.txt");
};

TEST_F(MessageBoxTest, AnswersFromTheScriptAndTheTranscriptLine) {
  // Each ShowMessage takes the next answer line in order. With an empty caption argument, a box
  // gets the caption of its kind ("Confirm", "Warning", "Error").
  kvtest::ScriptedUi ui("Yes\nNo\nRetry\nIgnore\nOK\n", transcript_);
  Ui& u = CurrentUi();
  EXPECT_EQ(u.ShowMessage("Exit?", "", MsgKind::kConfirmation, kBtnYes | kBtnNo), ModalResult::kYes);
  EXPECT_EQ(u.ShowMessage("Exit?", "", MsgKind::kConfirmation, kBtnYes | kBtnNo), ModalResult::kNo);
  EXPECT_EQ(u.ShowMessage("Locked", "", MsgKind::kWarning, kBtnRetry | kBtnIgnore), ModalResult::kRetry);
  EXPECT_EQ(u.ShowMessage("Locked", "", MsgKind::kWarning, kBtnRetry | kBtnIgnore), ModalResult::kIgnore);
  EXPECT_EQ(u.ShowMessage("Line 1\r\nLine 2", "", MsgKind::kError, kBtnOk), ModalResult::kOk);
  const std::string t = ui.Transcript();
  EXPECT_TRUE(Has(t, "message confirmation \"Confirm\" \"Exit?\" [Yes,No] -> Yes\n")) << t;
  EXPECT_TRUE(Has(t, "message warning \"Warning\" \"Locked\" [Retry,Ignore] -> Ignore\n")) << t;
  // The transcript escapes CR and LF in the message text, so each box still takes exactly one
  // line.
  EXPECT_TRUE(Has(t, "message error \"Error\" \"Line 1\\r\\nLine 2\" [OK] -> OK\n")) << t;
}

// Esc and the close button give the box's "no" answer.
TEST_F(MessageBoxTest, EscAndCloseGiveTheNoAnswer) {
  // Each case gives the box's buttons, the one action that answers it, and the result expected.
  // Esc and close both map to Cancel when that button is present, otherwise to No, Ignore or OK.
  const struct {
    unsigned buttons;
    const char* how;
    ModalResult expect;
  } cases[] = {
      {kBtnYes | kBtnNo, "key Esc", ModalResult::kNo},
      {kBtnYes | kBtnNo, "close", ModalResult::kNo},
      {kBtnYes | kBtnNo | kBtnCancel, "key Esc", ModalResult::kCancel},
      {kBtnRetry | kBtnIgnore, "close", ModalResult::kIgnore},
      {kBtnRetry | kBtnIgnore, "key Esc", ModalResult::kIgnore},
      {kBtnOk, "key Esc", ModalResult::kOk},
      {kBtnOk, "close", ModalResult::kOk},
      {kBtnYes | kBtnNo, "key Enter", ModalResult::kYes},  // the first button is the default
  };
  for (const auto& c : cases) {
    // Each case gets a fresh ScriptedUi holding a single action, so no answer carries over to the
    // next case.
    kvtest::ScriptedUi ui(c.how, transcript_);
    EXPECT_EQ(ShowMessageForm("?", "", MsgKind::kConfirmation, c.buttons), c.expect) << c.how;
  }
}

TEST_F(MessageBoxTest, RussianCaptionsAndButtonsFromTheTable) {
  // Code page 1251 makes the Utf8ToCp1251 texts below the ones in force.
  SetUiCodePage(1251);
  SetToolkitText(ToolkitText::kCaptionWarning, Utf8ToCp1251("Предупреждение"));
  SetToolkitText(ToolkitText::kMsgButtonRetry, Utf8ToCp1251("Повтор"));
  SetToolkitText(ToolkitText::kMsgButtonIgnore, Utf8ToCp1251("Далее"));
  kvtest::ScriptedUi ui("Retry", transcript_);
  EXPECT_EQ(ShowMessageForm("x", "", MsgKind::kWarning, kBtnRetry | kBtnIgnore), ModalResult::kRetry);
  // The window itself is not written for a message box; its buttons carry the
  // table's captions.
  const std::string t = ui.Transcript();
  // The literal is UTF-8, so the transcript carries the caption in UTF-8 rather than in the code
  // page's bytes.
  EXPECT_TRUE(Has(t, "message warning \"Предупреждение\"")) << t;
}

TEST_F(MessageBoxTest, LongTextScrollsInAMemo) {
  std::string text = "Could not update the following files: ";
  // Every pass adds one "\r\n", so 80 passes split the text into 80 + 1 = 81 memo lines.
  for (int i = 0; i < 80; ++i) text += "\r\n\"C:\\Program Files\\KV4\\LIB\\file" + std::to_string(i) + ".dat\", ";
  std::unique_ptr<Form> box = MakeMessageForm(text, "", MsgKind::kInformation, kBtnOk);
  ASSERT_EQ(box->Find("Message")->kind, ControlKind::kMemo);
  EXPECT_TRUE(box->Find("Message")->scroll_bar);
  EXPECT_EQ(box->Find("Message")->lines.size(), 81u);
  EXPECT_LT(box->client_height(), 500);  // fits a 640 x 480 screen
  std::unique_ptr<Form> small = MakeMessageForm("One line.", "", MsgKind::kInformation, kBtnOk);
  EXPECT_EQ(small->Find("Message")->kind, ControlKind::kLabel);
  // A one-line text gets a label instead of a memo, and the icon's text names the box's kind.
  EXPECT_EQ(small->Find("Image1")->text, "information");
}

TEST(FolderDialogTest, TypedFolderThatDoesNotExistAsksAndCreatesNothing) {
  kvtest::TempDir temp;
  const std::string missing = temp / "New Folder";
  const std::string transcript = HostPath(temp / "transcript.txt");
  {
    // No keeps the dialog open; Cancel then leaves it.
    kvtest::ScriptedUi ui(missing + "\nNo\nCancel\n", transcript);
    std::string folder = temp.path();
    EXPECT_FALSE(CurrentUi().SelectFolderDialog("", folder));
    // Cancel returns false and leaves the caller's folder as it was.
    EXPECT_EQ(folder, temp.path());
    const std::string t = ui.Transcript();
    EXPECT_TRUE(Has(t, "message confirmation \"Confirm\" \"The specified directory does not exist. "
                       "Create it?\" [Yes,No] -> No\n"))
        << t;
    EXPECT_TRUE(Has(t, "window TSelectDirDlg \"Select Directory\"")) << t;
  }
  {
    kvtest::ScriptedUi ui(missing + "\nYes\n", transcript);
    std::string folder = temp.path();
    EXPECT_TRUE(CurrentUi().SelectFolderDialog("", folder));
    EXPECT_EQ(folder, missing);
    // Yes accepts the typed path and returns it, but the folder is still not on disk afterwards.
    EXPECT_FALSE(DirectoryExists(missing));  // the dialog creates nothing
  }
  {
    // An existing folder is taken without a question.
    kvtest::ScriptedUi ui(temp.path() + "\n", transcript);
    std::string folder = "C:\\";
    EXPECT_TRUE(CurrentUi().SelectFolderDialog("", folder));
    EXPECT_EQ(folder, temp.path());
    EXPECT_FALSE(Has(ui.Transcript(), "message")) << ui.Transcript();
  }
}

TEST(FolderDialogTest, TextsFollowTheTable) {
  SetUiCodePage(1251);
  SetToolkitText(ToolkitText::kFolderCaption, Utf8ToCp1251("Выбор каталога"));
  SetToolkitText(ToolkitText::kFolderNameLabel, Utf8ToCp1251("Имя каталога:"));
  SetToolkitText(ToolkitText::kStdButtonCancel, Utf8ToCp1251("Отмена"));
  kvtest::TempDir temp;
  kvtest::ScriptedUi ui("Cancel\n", HostPath(temp / "transcript.txt"));
  std::string folder = temp.path();
  EXPECT_FALSE(CurrentUi().SelectFolderDialog("", folder));
  const std::string t = ui.Transcript();
  // This test has no TearDown, so it restores the texts and code page itself, before its checks.
  ResetToolkitTexts();
  SetUiCodePage(0);
  EXPECT_TRUE(Has(t, "window TSelectDirDlg \"Выбор каталога\"")) << t;
  EXPECT_TRUE(Has(t, "control DirLabel label 8,8,")) << t;
  EXPECT_TRUE(Has(t, "\"Имя каталога:\"")) << t;
  // A control's transcript line reads: name, kind, left,top,widthxheight, visibility, then the
  // quoted text.
  EXPECT_TRUE(Has(t, "control CancelButton button 336,57,80x25 visible \"Отмена\"")) << t;
}

// Out of answers, or an action that fits no control: exit code 5, said in the
// transcript; nothing is guessed.
TEST(AutomationTest, RunningOutOrAMisfitEndsWithCode5) {
  // A death test may run in a new process (Windows): the transcript's name is
  // the same there.
  kvtest::TempDir temp;
  const std::string transcript = HostPath(JoinPath(TempDirectory(), "kv_ui_exit5_transcript.txt"));
  // Removes any file left by an earlier run, so that the read below sees only this run's events.
  RemoveFile(ProgramPathFromHost(transcript));
  // The answers are empty, so the first wait for input finds none left and the program ends with
  // code 5.
  EXPECT_EXIT(
      {
        kvtest::ScriptedUi ui("", transcript);
        ShowMessageForm("?", "", MsgKind::kConfirmation, kBtnYes | kBtnNo);
      },
      ::testing::ExitedWithCode(5), "");
  {
    kvtest::ScriptedUi reader("", HostPath(temp / "unused.txt"));
  }
  std::FILE* f = std::fopen(transcript.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // The buffer is zeroed and at most 511 bytes are read, so it stays a terminated string for Has.
  char buf[512] = {};
  std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  // The transcript ends with the reason for the exit and then the exit code.
  EXPECT_TRUE(Has(buf, "answers: none left while TMessageForm waits for input\nexit 5\n")) << buf;
  RemoveFile(ProgramPathFromHost(transcript));

}

// An action that fits no control or button of the window in front. (One death
// test per instance: on Windows a death test runs again in a new process.)
class MisfitTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MisfitTest, EndsWithCode5) {
  // A fixed name in the temp directory, for the same reason as the test above: a death test may
  // run in a new process.
  const std::string transcript = HostPath(JoinPath(TempDirectory(), "kv_ui_misfit_transcript.txt"));
  EXPECT_EXIT(
      {
        kvtest::ScriptedUi ui(GetParam(), transcript);
        ShowMessageForm("?", "", MsgKind::kConfirmation, kBtnYes | kBtnNo);
      },
      ::testing::ExitedWithCode(5), "");
  RemoveFile(ProgramPathFromHost(transcript));
}

INSTANTIATE_TEST_SUITE_P(Actions, MisfitTest,
                         ::testing::Values("click Button9", "Retry", "type Yes text", "key F13", "check 1 on"));

TEST(AutomationTest, TouchAndWaitAbsentRunBetweenActions) {
  kvtest::TempDir temp;
  const std::string flag = temp / "flag";
  std::string touch = "touch " + flag;
  std::string wait = "wait-absent " + (temp / "never-there");
  // touch and wait-absent are carried out between actions without answering the box. Only the OK
  // that follows closes it.
  kvtest::ScriptedUi ui(touch + "\n" + wait + "\nOK\n", HostPath(temp / "t.txt"));
  EXPECT_EQ(ShowMessageForm("?", "", MsgKind::kInformation, kBtnOk), ModalResult::kOk);
  EXPECT_TRUE(FileExists(flag));
  EXPECT_TRUE(Has(ui.Transcript(), "action touch ")) << ui.Transcript();
}

// A dialog's button is answered by its result whatever its caption's language.
TEST(AutomationTest, ButtonWordsMatchTheResultInAnyLanguage) {
  kvtest::TempDir temp;
  Form env("TInstF4");
  // The caption is changed to another language, yet the answer word "Cancel" still finds the
  // button by its modal result.
  env.SetText("Button2", Utf8ToCp1251("Отмена"));
  {
    kvtest::ScriptedUi ui("Cancel", HostPath(temp / "t.txt"));
    EXPECT_EQ(env.ShowModal(), ModalResult::kCancel);
  }
  {
    kvtest::ScriptedUi ui("OK", HostPath(temp / "t.txt"));
    // The same form can be shown modally again after its first show has ended.
    EXPECT_EQ(env.ShowModal(), ModalResult::kOk);
  }
}

TEST(AutomationTest, ParseAction) {
  Action a = ParseAction("type Edit1  D:\\My Folder ");
  EXPECT_EQ(a.verb, "type");
  EXPECT_EQ(a.arg, "Edit1");
  // For type, rest is the text after the control name, with one separating space dropped and the
  // trailing space trimmed, so the typed text keeps its own leading space.
  EXPECT_EQ(a.rest, " D:\\My Folder");
  a = ParseAction("check 3 off");
  EXPECT_EQ(a.arg, "3");
  // For check, rest also holds the index, as well as the on/off word.
  EXPECT_EQ(a.rest, "3 off");
}

}  // namespace
}  // namespace platform

/*
 * The main window drives the setup. The constructor runs FormCreate, which reads folders and
 * configuration, settles the language and texts, checks every archive volume and creates the text,
 * progress and environment dialogs. Install runs from Button4 or the AutoRun timer. It normalizes
 * and checks the destination, tests that it can be written, asks about old components and
 * environments, fills ExcludedFolders and hands over to the progress window, whose run ends the
 * program.
 */
#include "app/main_window.h"

#include "app/destination.h"
#include "app/file_names.h"
#include "app/folders.h"
#include "app/install_dir_macro.h"
#include "app/install_state.h"
#include "app/language.h"
#include "app/messages.h"
#include "app/product.h"
#include "app/program_data.h"
#include "app/setup_config.h"
#include "app/text_format.h"
#include "app/version_label.h"
#include "app/volumes.h"
#include "app/window_guard.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui.h"

namespace app {

// When set, called once the product definition is filled, before the layout and the volume checks
// use it.
void (*AfterProductDefinition)() = nullptr;

namespace {

constexpr uint32_t kBlue = platform::Rgb(0, 0, 192);
constexpr int kEditRightEdge = 570;  // where Edit1's right edge was designed
constexpr int kTimerInterval = 200;
constexpr int kLastOldComponentYear = 2005;

platform::ModalResult Message(const std::string& text, platform::MsgKind kind, unsigned buttons) {
  return platform::CurrentUi().ShowMessage(text, "", kind, buttons);
}

void Error(const std::string& text) { Message(text, platform::MsgKind::kError, platform::kBtnOk); }

}  // namespace

TInstF1::TInstF1(std::string program_path) : Form("TInstF1"), program_path_(std::move(program_path)) {
  FormCreate();
}

TInstF1::~TInstF1() {
  if (timer_id_ != 0) platform::Application::Get().KillTimer(timer_id_);
}

void TInstF1::FormCreate() {
  platform::Application& app = platform::Application::Get();
  // Closing the window before any installation exits with this code.
  app.SetExitCode(kExitUserLeft);

  // 1. Folders and the setup configuration.
  PrepareFoldersAndOptions(program_path_);
  // 2.
  VolumeCount = 1;
  SetFontColor("Label1", kBlue);
  // Label1's colour is read back after it is set, so the three labels take whatever colour it ends
  // up with.
  for (const char* label : {"Label3", "Label4", "Label6"}) SetFontColor(label, (*this)["Label1"].font.color);
  FileExtCount = 0;
  // 3, 4. The final language (the language dialog on a Russian system), ParamsOverride.
  SettleFinalLanguage();
  // 5.
  FillMessages();
  // 6.
  app.SetTitle(AppTitle);
  SetCaption(WindowCaption);
  SetText("Label1", TitleText);
  SetText("Label3", DescriptionText);
  SetText("Label4", AuthorText);
  SetText("Label5", DestinationPrompt);
  // 7.
  ProductVersion = "1.1";
  // The default folder is in the ANSI code page and is shown in the interface's. A non-empty
  // IniInstallDir replaces it at the end of FormCreate.
  SetText("Edit1", AnsiToUiText(DefaultInstallDir()));
  // 8.
  FillProductDefinition();
  // Zeroed after FillProductDefinition, so a count it sets does not carry into the hook or the
  // later steps.
  FileExtCount = 0;
  if (AfterProductDefinition != nullptr) AfterProductDefinition();
  // 9. Edit1 starts 20 pixels after the prompt; its right edge stays where it was designed.
  {
    const platform::Control& prompt = (*this)["Label5"];
    const platform::Rect edit = (*this)["Edit1"].rect;
    // A prompt at left 10 with width 150 gives a left edge of 180 and a width of 390. The max
    // keeps the width at zero when a long prompt passes the designed right edge.
    const int left = prompt.rect.left + prompt.rect.width + 20;
    SetRect("Edit1", platform::Rect{left, edit.top, std::max(0, kEditRightEdge - left), edit.height});
  }
  // 10.
  SetArchiveName(program_path_);
  // 11. Every volume must be there before anything is shown.
  for (int n = 1; n <= VolumeCount; ++n) {
    // On the first missing volume the window is minimized and the program ends with
    // kExitCannotStart, before any dialog is created.
    if (!platform::FileExists(VolumePath(n))) {
      Error(Format(MsgArchiveMissing, {AnsiToUiText(VolumeFileName(n)), ProductNounGen, ProductName}));
      SetMinimized(true);
      app.Terminate(kExitCannotStart);
      return;
    }
  }
  // 12.
  SetText("Label2", (*this)["Label1"].text);
  // 13.
  SetText("Label6", VersionLabel());
  // 14.
  SetText("Button1", CaptionBrowse);
  SetText("Button2", Format(FmtAboutButton, {ProductNounGen}));
  SetText("Button3", CaptionLicense);
  SetText("Button4", CaptionInstall);
  SetText("Button5", CaptionExit);
  // 15.
  SetupCaption = Format(FmtSetupCaption, {ProductName});
  // 16.
  if (!platform::FileExists(platform::JoinPath(SourceDir, ReadmeFileName))) {
    SetVisible("Button2", false);
    // Without the readme, the license button moves into the about button's place.
    platform::Rect r = (*this)["Button3"].rect;
    r.left = (*this)["Button2"].rect.left;
    SetRect("Button3", r);
  }
  if (!platform::FileExists(platform::JoinPath(SourceDir, LicenseFileName))) SetVisible("Button3", false);
  // 17.
  inst_f2_ = std::make_unique<TInstF2>();
  inst_f3_ = std::make_unique<TInstF3>();
  inst_f4_ = std::make_unique<TInstF4>();
  // 18.
  inst_f4_->Prepare();
  // 19.
  if (!IniInstallDir.empty()) SetText("Edit1", AnsiToUiText(IniInstallDir));
  SetFocus("Button4");
}

void TInstF1::OnShow() {
  Guarded([&] {
    // The timer is started only once, even if the window is shown again.
    if (AutoRun && timer_id_ == 0)
      timer_id_ = platform::Application::Get().SetTimer(kTimerInterval, [this] {
        // The id is cleared before the click, so Button4Click finds no pending timer to kill.
        timer_id_ = 0;
        Timer1Timer();
      });
  });
}

void TInstF1::Timer1Timer() { Button4Click(); }

void TInstF1::OnClick(const std::string& control) {
  Guarded([&] {
    if (control == "Button1")
      Button1Click();
    else if (control == "Button2" || control == "Button3")
      ShowText((*this)[control].tag);
    else if (control == "Button4")
      Button4Click();
    else if (control == "Button5")
      Close();
  });
}

void TInstF1::OnKeyPress(char key) {
  Guarded([&] {
    // 27 is the Esc key.
    if (key == 27) Close();
  });
}

void TInstF1::OnKeyDown(int vk) {
  Guarded([&] {
    if (vk != platform::kVkF1) return;
    if ((*this)["Button2"].visible)
      ShowText(1);
    else if ((*this)["Button3"].visible)
      ShowText(2);
  });
}

bool TInstF1::OnCloseQuery() {
  bool close = false;
  Guarded([&] {
    // Only Yes closes the window. If Guarded stops the box with an exception, close stays false
    // and the window stays open.
    close = Message(Format(MsgConfirmExit, {ProductNounGen}), platform::MsgKind::kConfirmation,
                    platform::kBtnYes | platform::kBtnNo) == platform::ModalResult::kYes;
  });
  return close;
}

// Closing drops any exclusions built by an earlier Install attempt.
void TInstF1::OnClose() { ExcludedFolders.clear(); }

void TInstF1::Button1Click() {
  std::string folder = (*this)["Edit1"].text;
  std::string ansi;
  // Browsing starts in the typed folder only when it converts without loss and exists; otherwise
  // it starts in ProgramFilesDir.
  if (!UiTextToAnsiPath(folder, &ansi) || !platform::DirectoryExists(ansi)) folder = AnsiToUiText(ProgramFilesDir);
  // Edit1 changes only when the dialog returns true.
  if (platform::CurrentUi().SelectFolderDialog("", folder)) SetText("Edit1", folder);
}

void TInstF1::ShowText(int tag) { inst_f2_->ShowTextFile(tag); }

void TInstF1::Button4Click() {
  // The timer fires once and never after the command has run by other means.
  if (timer_id_ != 0) {
    platform::Application::Get().KillTimer(timer_id_);
    timer_id_ = 0;
  }
  // Enter pressed while a box of the command is up, or the timer falling due
  // in a nested loop, must not start a second command or a second installation.
  if (in_install_ || install_started_) return;
  // in_install_ is cleared once Install returns, and Guarded keeps that true even on an exception.
  // install_started_ stays set once the progress window is shown.
  in_install_ = true;
  Guarded([&] { Install(); });
  in_install_ = false;
}

bool TInstF1::CheckOldComponents() {
  const int64_t stamp = platform::FileDosTime(platform::JoinPath(SystemDir, "kv4.dll"));
  // A negative stamp means there is no kv4.dll, and so nothing to ask about.
  if (stamp < 0) return true;
  // A DOS date-time is local time: the year is the one the user sees.
  const int year = 1980 + static_cast<int>((static_cast<uint64_t>(stamp) >> 25) & 0x7F);
  if (year > kLastOldComponentYear) return true;
  return Message(MsgOldComponents, platform::MsgKind::kWarning, platform::kBtnYes | platform::kBtnNo) ==
         platform::ModalResult::kYes;
}

bool TInstF1::Install() {
  // 1.
  if (!PreviousVersionDir.empty() && platform::DirectoryExists(FolderForSystem(PreviousVersionDir))) {
    Message(MsgPreviousVersion, platform::MsgKind::kWarning, platform::kBtnOk);
    return false;
  }
  // 2. The destination as a full, clean path in the system's code page.
  const std::string typed = (*this)["Edit1"].text;
  std::string ansi;
  // The check runs before normalization, because a lossy conversion would name another folder.
  if (!UiTextToAnsiPath(typed, &ansi)) {
    Error(Format(MsgCannotCreateDir, {typed, ProductNounGen}));
    return false;
  }
  const std::optional<std::string> destination = NormalizeDestination(ansi);
  if (!destination) {
    // "D:KV4", "KV4" or an empty field end here, and the message shows the text as typed.
    Error(ExpandInstallDir(MsgBaseMissing, typed));
    return false;
  }
  // Checked on the normalized form, so "C:\a?b" or "C:\a:b" are refused.
  if (!HasOnlyNameCharacters(*destination)) {
    Error(Format(MsgCannotCreateDir, {AnsiToUiText(*destination), ProductNounGen}));
    return false;
  }
  InstallDir = *destination;
  const std::string shown_dir = AnsiToUiText(InstallDir);
  // 3.
  for (int i = 0; i < BaseFileCount; ++i) {
    // Every base file must already be in the destination.
    if (!platform::FileExists(platform::JoinPath(InstallDir, BaseFiles[i]))) {
      Error(ExpandInstallDir(MsgBaseMissing, shown_dir));
      return false;
    }
  }
  // 4, 5.
  const std::string folder = FolderForSystem(InstallDir);
  if (!platform::DirectoryExists(folder)) platform::ForceDirectories(folder);
  // Checked again, so both a failed creation and a missing folder end here.
  if (!platform::DirectoryExists(folder)) {
    Error(Format(MsgCannotCreateDir, {shown_dir, ProductNounGen}));
    return false;
  }
  // 6. IsDirWritable.
  {
    // Writability is tested by creating a probe file in the destination and then deleting it.
    const std::string probe = platform::JoinPath(InstallDir, "$$tfile$.tmp");
    platform::FileError error = platform::FileError::kNone;
    platform::File file = platform::File::Open(probe, platform::OpenMode::kCreate, &error);
    if (!file.IsOpen()) {
      Error(Format(MsgDirReadOnly, {shown_dir, ProductNounGen}));
      return false;
    }
    file.Close();
    platform::RemoveFile(probe);
  }
  // 7.
  if (!CheckOldComponents()) return false;
  // 8.
  if (EnvCount > 0 && SelectDialog && inst_f4_->Execute() != platform::ModalResult::kOk) return false;
  // 9 to 11.
  ExcludedFolders.clear();
  for (int i = 0; i < inst_f4_->ItemCount(); ++i)
    if (!inst_f4_->Checked(i)) ExcludedFolders.push_back(UpperAscii(EnvCodes[i]));
  // ExcludeDirs values that match an environment code are skipped, because the check list already
  // decided them. With ExcludeDirs "bp" and "docs" and an environment code "BP", only "DOCS" is
  // added here.
  for (int j = 0; j < ExcludeDirCount; ++j) {
    const std::string value = UpperAscii(ExcludeDirs[j]);
    bool environment = false;
    for (int k = 0; k < EnvCount && !environment; ++k) environment = UpperAscii(EnvCodes[k]) == value;
    if (!environment) ExcludedFolders.push_back(value);
  }
  // 12. Directly below this window, as wide as it.
  const int width = outer_width() > 0 ? outer_width() : client_width();
  const int height = outer_height() > 0 ? outer_height() : client_height();
  inst_f3_->Place(left(), top() + height, width, SetupCaption + StatusReading);
  // 13. The run ends the program.
  install_started_ = true;
  inst_f3_->ShowModal();
  return true;
}

}  // namespace app

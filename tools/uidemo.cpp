// uidemo: shows the program's windows that exist before the main window, one
// after another, so that they can be seen and photographed: the language
// dialog, a message box of each kind, a Retry/Ignore box, a long report that
// scrolls, and the folder selection dialog (with its question for a folder
// that does not exist). Driven by an answers file like the program itself.
//
//   uidemo [--lang en|ru] [--folder PATH]
//
// --lang ru shows the language dialog as a Russian user-interface language
// gives it and switches the toolkit texts to Russian. Not installed.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/language.h"
#include "app/select_language.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/ui.h"

int main(int argc, char** argv) {
  std::string lang = "en";
  std::string folder = "C:\\windows";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--lang") == 0 && i + 1 < argc) {
      lang = argv[++i];
    } else if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc) {
      folder = argv[++i];
    } else {
      std::fprintf(stderr, "usage: uidemo [--lang en|ru] [--folder PATH]\n");
      return 2;
    }
  }
  const bool russian = lang == "ru";
  app::SetLanguage(russian ? "ru" : "en");
  platform::Application& application = platform::Application::Get();
  application.Initialize();
  application.SetTitle("KVforSTL Install");

  {
    app::TSelLangForm dialog(russian ? 0x0419 : 0x0409);
    dialog.ShowModal();
  }
  platform::Ui& ui = platform::CurrentUi();
  using platform::MsgKind;
  const std::string text = russian ? app::Cp1251("Файл занят другой программой:\r\nC:\\KV4\\LIB\\kv4stl.dll")
                                   : "The file is used by another program:\r\nC:\\KV4\\LIB\\kv4stl.dll";
  ui.ShowMessage(text, "", MsgKind::kWarning, platform::kBtnOk);
  ui.ShowMessage(text, "", MsgKind::kError, platform::kBtnOk);
  ui.ShowMessage(text, "", MsgKind::kInformation, platform::kBtnOk);
  ui.ShowMessage(text, "", MsgKind::kConfirmation, platform::kBtnYes | platform::kBtnNo);
  ui.ShowMessage(text, "", MsgKind::kWarning, platform::kBtnRetry | platform::kBtnIgnore | platform::kBtnCancel);
  std::string report = russian ? app::Cp1251("Не удалось скопировать файлы:") : "These files could not be copied:";
  for (int i = 1; i <= 40; ++i) report += "\r\nC:\\KV4\\LIB\\file" + std::to_string(i) + ".dat";
  ui.ShowMessage(report, "", MsgKind::kInformation, platform::kBtnOk);
  std::string chosen = folder;
  ui.SelectFolderDialog("", chosen);
  application.Abandon(0, "");
}

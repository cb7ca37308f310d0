// The language dialog (SelectLangU): the final choice of the interface language
// on a system with a Russian locale.
#pragma once

#include <cstdint>
#include <string>

#include "platform/forms.h"

namespace app {

// What the dialog shows and which radio button is checked when it opens.
struct LanguageDialog {
  std::string caption;  // "Language" in both languages
  std::string label;    // "Select a language:" or "Выберите язык:" (code page 1251)
  std::string radio1;   // "English"
  std::string radio2;   // "Russian" or "Русский"
  bool radio1_checked = true;
  bool radio2_checked = false;
  int focused_radio = 1;  // 1 or 2
};

// The dialog as created on a system whose default user-interface language is
// `ui_language`: only 1049 (0x0419, Russian) gives the Russian texts with
// "Русский" checked and focused; every other value the English texts with
// "English" checked and focused.
LanguageDialog CreateLanguageDialog(uint16_t ui_language);

// TSelLangForm: the dialog as a window. OK (also Enter and Esc), a double click
// on a radio button and the close button all close it; the radio selection of
// that moment is the answer. The automation answers it with "English" or
// "Russian" (that radio button, then OK), or drives it with click/key actions.
class TSelLangForm final : public platform::Form {
 public:
  explicit TSelLangForm(uint16_t ui_language);
  bool ApplyAction(const platform::Action& action) override;
  bool EnglishChecked();

 protected:
  void OnDoubleClick(const std::string& control) override;
};

// Creates the dialog for the system's user-interface language, shows it modally
// and returns "en" when "English" is checked at the end, else "ru". Without a
// window backend (the application object not initialised: unit tests, the
// diagnostic) the pre-selection answers.
std::string SelectLanguage();

}  // namespace app

/*
 * Builds the language dialog's texts and its initial selection from the system's default
 * user-interface language, wraps them in a modal form, and reads the answer back from the radio
 * buttons. SelectLanguage is the entry point: it reads the UI language and, when the application
 * object is not initialised, answers with the pre-selection without creating a window. The form
 * translates the automation's "English" and "Russian" answers into a radio click followed by OK.
 */
#include "app/select_language.h"

#include "app/language.h"
#include "platform/automation.h"
#include "platform/locale.h"

namespace app {
namespace {

// The value is compared exactly, so other Russian sublanguage identifiers such as 0x0819 get the
// English texts.
constexpr uint16_t kRussianUiLanguage = 0x0419;  // 1049

}  // namespace

LanguageDialog CreateLanguageDialog(uint16_t ui_language) {
  LanguageDialog d;
  d.caption = "Language";
  d.radio1 = "English";
  // Only this case moves the check and the focus to radio 2; every other value keeps the struct's
  // defaults (radio 1 checked and focused).
  if (ui_language == kRussianUiLanguage) {
    d.label = Cp1251("Выберите язык:");
    d.radio2 = Cp1251("Русский");
    d.radio1_checked = false;
    d.radio2_checked = true;
    d.focused_radio = 2;
  } else {
    d.label = "Select a language:";
    d.radio2 = "Russian";
  }
  return d;
}

TSelLangForm::TSelLangForm(uint16_t ui_language) : Form("TSelLangForm") {
  const LanguageDialog d = CreateLanguageDialog(ui_language);
  SetCaption(d.caption);
  SetText("Label1", d.label);
  SetText("RadioButton1", d.radio1);
  SetText("RadioButton2", d.radio2);
  // Only the pre-selected radio is set here, from the same LanguageDialog values that the headless
  // path reads.
  SetChecked(d.radio1_checked ? "RadioButton1" : "RadioButton2", true);
  SetFocus(d.focused_radio == 1 ? "RadioButton1" : "RadioButton2");
}

bool TSelLangForm::EnglishChecked() { return (*this)["RadioButton1"].checked; }

bool TSelLangForm::ApplyAction(const platform::Action& action) {
  // A whole answer becomes two actions; the && stops before clicking OK if the radio click was not
  // applied.
  if (action.line == "English" || action.line == "Russian") {
    const char* radio = action.line == "English" ? "click RadioButton1" : "click RadioButton2";
    return Form::ApplyAction(platform::ParseAction(radio)) &&
           Form::ApplyAction(platform::ParseAction("click Button1"));
  }
  return Form::ApplyAction(action);
}

void TSelLangForm::OnDoubleClick(const std::string& control) {
  // The first click of the double click has already checked the button.
  if (control == "RadioButton1" || control == "RadioButton2") SetModalResult(platform::ModalResult::kOk);
}

std::string SelectLanguage() {
  const uint16_t ui_language = platform::SystemDefaultUiLanguage();
  if (!platform::Application::Get().initialized()) {
    // With no message loop, the pre-selection is the answer, so the headless and windowed paths
    // agree when the user changes nothing.
    return CreateLanguageDialog(ui_language).radio1_checked ? "en" : "ru";
  }
  TSelLangForm dialog(ui_language);
  dialog.ShowModal();
  // Whatever closed the dialog (OK, Enter, Esc, a double click or the close button), the answer is
  // the radio state at that moment.
  return dialog.EnglishChecked() ? "en" : "ru";
}

}  // namespace app

// The environment dialog (TInstF4, unit mainstu4): which programming
// environments the product's files are installed for. Item i of the check
// list is EnvNames[i] / EnvCodes[i]; the marks live in the dialog, which lives
// as long as the program, so they are kept between runs of the Install command.
#pragma once

#include <string>

#include "platform/forms.h"

namespace app {

class TInstF4 final : public platform::Form {
 public:
  TInstF4();
  // The main window's preparation: without EnvAllowNone the check-click rule
  // (OK enabled only while an item is checked) is attached; with EnvCount > 0
  // the caption, Cancel caption, prompt and client height (button panel +
  // wrapped prompt + EnvListHeight) are set; the first EnvCount names are
  // added, each checked unless its code is one of the ExcludeDirs values
  // (both compared in upper case).
  void Prepare();
  // Shows the dialog modally with the focus on the check list. kOk or kCancel
  // (Esc, Cancel, the title bar's close button).
  platform::ModalResult Execute();
  bool Checked(int index) const;
  int ItemCount() const;

 protected:
  void OnItemCheck(const std::string& control, int index) override;

 private:
  bool check_click_attached_ = true;
};

}  // namespace app

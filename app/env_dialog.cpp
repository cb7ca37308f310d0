/*
 * Fills and runs the environment check list. Prepare sets the texts, size and initial marks;
 * Execute shows the list modally; the main window then reads the marks through ItemCount and
 * Checked. OnItemCheck keeps OK (Button1) enabled only while some item is checked, unless
 * EnvAllowNone is set.
 */
#include "app/env_dialog.h"

#include "app/file_names.h"
#include "app/messages.h"
#include "app/product.h"
#include "app/setup_config.h"
#include "app/window_guard.h"

namespace app {

TInstF4::TInstF4() : Form("TInstF4") {}

void TInstF4::Prepare() {
  check_click_attached_ = !EnvAllowNone;
  if (EnvCount > 0) {
    SetCaption(EnvDialogCaption);
    SetText("Button2", CaptionCancel);
    SetText("StaticText1", EnvDialogPrompt);  // its height follows the wrapped text
    // The prompt must already hold its text here, since its height follows the wrapped text.
    const int height = (*this)["Panel1"].rect.height + (*this)["StaticText1"].rect.height + EnvListHeight;
    SetClientSize(client_width(), height);
  }
  std::vector<std::string> names;
  for (int i = 0; i < EnvCount; ++i) names.push_back(EnvNames[i]);
  SetItems("CheckListBox1", names);
  for (int i = 0; i < EnvCount; ++i) {
    bool checked = true;
    const std::string code = UpperAscii(EnvCodes[i]);
    // A case-insensitive match against any ExcludeDirs value leaves that environment unchecked at
    // the start.
    for (int j = 0; j < ExcludeDirCount; ++j) {
      if (UpperAscii(ExcludeDirs[j]) == code) {
        checked = false;
        break;
      }
    }
    SetItemChecked("CheckListBox1", i, checked);
  }
}

platform::ModalResult TInstF4::Execute() {
  SetFocus("CheckListBox1");
  return ShowModal();
}

bool TInstF4::Checked(int index) const {
  const platform::Control* list = Find("CheckListBox1");
  // Indexes outside the list read as unchecked.
  return index >= 0 && index < static_cast<int>(list->item_checked.size()) && list->item_checked[index];
}

int TInstF4::ItemCount() const { return static_cast<int>(Find("CheckListBox1")->items.size()); }

void TInstF4::OnItemCheck(const std::string& control, int) {
  Guarded([&] {
    if (!check_click_attached_ || control != "CheckListBox1") return;
    bool any = false;
    // The scan stops at the first checked item.
    for (int i = 0; i < ItemCount() && !any; ++i) any = Checked(i);
    SetEnabled("Button1", any);
  });
}

}  // namespace app

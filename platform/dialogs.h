// The program's own dialogs, built as forms so that every backend shows them
// and the automation answers them: message boxes and the folder selection
// dialog. Their texts come from the toolkit text table (ui_texts.h), which the
// program switches to its interface language.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/forms.h"
#include "platform/ui.h"

namespace platform {

// A message box: the kind's icon, the text (line breaks kept; a long text
// scrolls in a read-only memo instead of running off the screen), the buttons
// of `buttons` in the table's captions. Each button is a control named by its
// answer ("Yes", "No", "OK", "Cancel", "Retry", "Ignore"), so that an answers
// file's word presses it. Esc and the close button give the box's "no"
// answer: Cancel, No or Ignore, or OK when OK is the only button.
ModalResult ShowMessageForm(std::string_view text, std::string_view caption, MsgKind kind, unsigned buttons);
// The box that ShowMessageForm shows (`caption` already chosen).
std::unique_ptr<Form> MakeMessageForm(std::string_view text, std::string_view caption, MsgKind kind,
                                      unsigned buttons);

// The folder selection dialog, at `folder`; on OK `folder` holds the choice.
// A folder typed that does not exist is accepted only after the confirmation
// "The specified directory does not exist. Create it?" is answered Yes. The
// dialog creates nothing. The automation answers it with a folder path (OK at
// that folder) or Cancel.
bool ShowFolderDialog(std::string_view caption, std::string& folder);

// A file-open dialog: answered with a file path or Cancel.
bool ShowOpenFileDialog(std::string_view title, std::string_view filter, std::string_view initial_dir,
                        std::string& chosen);

// The platform::Ui that shows these dialogs through the application object.
Ui& FormsUi();

}  // namespace platform

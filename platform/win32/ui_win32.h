// What the win32 backend offers beyond UiBackend: the real windows of a form
// (tests and the screenshot tool check them) and a hook that runs when the
// program, driven by an answers file, is about to take its next action.
#pragma once

#include <windows.h>

#include <functional>
#include <string_view>

#include "platform/forms.h"

namespace platform {

// Runs when the program waits for input with an answers file active, its
// windows drawn and no message pending, just before the next action is taken.
// The hook may pump messages (Application::ProcessMessages) while it waits.
using Win32IdleHook = std::function<void(Form& front)>;
void SetWin32IdleHook(Win32IdleHook hook);

// The window of a shown form, or nullptr.
HWND Win32FormWindow(const Form& form);
// The window of one control of a shown form; nullptr for controls that the
// form paints itself (labels, bevels, icons) and for a name the form lacks.
HWND Win32ControlWindow(const Form& form, std::string_view control);

}  // namespace platform

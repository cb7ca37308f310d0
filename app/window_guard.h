// The boundary of every window handler: no C++ exception may leave a handler
// into the window layer (and through it into a window procedure or a system
// callback). An exception that reaches the boundary is shown as an error box
// and the program goes on, as the toolkit's own handler would do.
#pragma once

#include <exception>
#include <string>

#include "platform/ui.h"

namespace app {

// Shows `what` as an error message box; never throws.
void ShowHandlerError(const char* what) noexcept;

// Runs `handler`; an exception it raises is shown and swallowed. True when
// the handler ended normally.
template <class F>
bool Guarded(F&& handler) noexcept {
  try {
    handler();
    return true;
  } catch (const std::exception& e) {
    ShowHandlerError(e.what());
  } catch (...) {
    ShowHandlerError("unknown error");
  }
  return false;
}

}  // namespace app

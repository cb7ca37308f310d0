/*
 * Shows a handler's error text in an error message box, and writes it to stderr if showing the box
 * itself throws, so the function keeps its noexcept promise.
 */
#include "app/window_guard.h"

#include <cstdio>

namespace app {

void ShowHandlerError(const char* what) noexcept {
  try {
    platform::CurrentUi().ShowMessage(what, "", platform::MsgKind::kError, platform::kBtnOk);
  } catch (...) {
    std::fprintf(stderr, "kvsetup: %s\n", what);
  }
}

}  // namespace app

// The Linux build has no Windows desktop: its backends are script and terminal.
#include "platform/forms.h"

namespace platform {

std::unique_ptr<UiBackend> MakeWin32Backend() { return nullptr; }
bool Win32DisplayAvailable() { return false; }

}  // namespace platform

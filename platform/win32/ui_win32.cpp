// Real windows: to be filled by the win32 backend (until then the program
// runs its script backend in the Windows build too).
#include "platform/forms.h"


namespace platform {

std::unique_ptr<UiBackend> MakeWin32Backend() { return nullptr; }
bool Win32DisplayAvailable() { return false; }

}  // namespace platform

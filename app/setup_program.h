// The setup program's main block: the application object, the main window,
// the message loop, the exit code.
#pragma once

#include <string_view>

namespace app {

// Initialises the application object (backend, answers, transcript), creates
// TInstF1 for the program `program_path` and runs the loop unless the
// creation ended the program. Returns the exit code and writes it as the
// transcript's last line ("exit <code>"). The locale unit must have started.
int RunSetupProgram(std::string_view program_path);

}  // namespace app

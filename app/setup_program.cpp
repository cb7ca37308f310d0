#include "app/setup_program.h"

#include <exception>
#include <string>

#include "app/main_window.h"
#include "app/window_guard.h"
#include "platform/automation.h"
#include "platform/forms.h"

namespace app {

int RunSetupProgram(std::string_view program_path) {
  platform::Application& app = platform::Application::Get();
  app.Initialize();
  int code = kExitCannotStart;
  try {
    TInstF1 main_window{std::string(program_path)};
    code = app.terminated() ? app.exit_code() : app.Run(main_window);
  } catch (const std::exception& e) {
    // A fault while the windows are made: nothing was installed.
    ShowHandlerError(e.what());
    code = kExitCannotStart;
  }
  platform::Transcript& transcript = platform::Transcript::Get();
  transcript.Line("exit " + std::to_string(code));
  transcript.Close();
  app.Reset();  // the windows go while the backend's state still exists
  return code;
}

}  // namespace app

// dravunel DATAFILE: the uninstaller of KV for STL. The shortcuts that the
// setup program makes start it with the full path of the installation's
// uninstall data file (quoted in the shortcut). See tools/uninstall.h for what
// it deletes; the exit status is one of dravunel::kDone, kFilesLeft,
// kUnreadable (also for a wrong command line) and kDeclined.
//
// Its questions are the program's own message boxes: real windows on a
// desktop, or the script backend with an answers file (KVSETUP_ANSWERS,
// KVSETUP_TRANSCRIPT), as for the setup program.
#include <cstdio>
#include <string>

#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/forms.h"
#include "tools/uninstall.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dravunel DATAFILE\n");
    return dravunel::kUnreadable;
  }
#ifdef _WIN32
  const std::string path = argv[1];  // already ANSI
#else
  const std::string path = platform::Utf8ToAnsi(argv[1]);
#endif
  platform::Application& app = platform::Application::Get();
  app.Initialize();
  app.SetTitle("Uninstall KV for STL");
  const int status = dravunel::RunUninstall(path);
  platform::Transcript::Get().Line("exit " + std::to_string(status));
  platform::Transcript::Get().Close();
  app.Reset();
  return status;
}

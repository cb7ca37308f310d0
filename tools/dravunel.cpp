// dravunel DATAFILE: the uninstaller of KV for STL. The shortcuts that the
// setup program makes start it with the full path of the installation's
// uninstall data file (quoted in the shortcut). See tools/uninstall.h for what
// it deletes; the exit status is one of dravunel::kDone, kFilesLeft,
// kUnreadable (also for a wrong command line) and kDeclined.
#include <cstdio>
#include <string>

#include "platform/codepage.h"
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
  return dravunel::RunUninstall(path);
}

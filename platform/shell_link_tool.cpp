// shell_link_tool TARGET ARGUMENTS WORKDIR LINK: saves one shortcut with
// platform::CreateShellLink, for the end-to-end test that reads it back with an
// independent reader. Exit status 0 when saved, 1 when not, 3 on bad usage.
#include <cstdio>

#include "platform/codepage.h"
#include "platform/shell.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: shell_link_tool TARGET ARGUMENTS WORKDIR LINK\n");
    return 3;
  }
#ifdef _WIN32
  auto text = [](const char* s) { return std::string(s); };  // already ANSI
#else
  auto text = [](const char* s) { return platform::Utf8ToAnsi(s); };
#endif
  return platform::CreateShellLink(text(argv[1]), text(argv[2]), text(argv[3]), text(argv[4])) ? 0 : 1;
}

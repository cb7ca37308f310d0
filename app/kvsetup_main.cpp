// kvsetup: the setup program. Started from the distribution folder, it shows
// the main window and runs until the user leaves or the installation ends.
// "kvsetup --print-config [-len|-lru]" prints what it would use instead.
//
// Exit codes: 0 installed, 1 installed with problems listed in the report,
// 2 the installation failed and was rolled back, 3 the user left before
// installing, 4 cannot start (an archive volume is missing), 5 the automation
// ran out of answers or met an action that did not fit.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/language.h"
#include "app/main_window.h"
#include "app/print_config.h"
#include "app/setup_program.h"
#include "platform/codepage.h"
#include "platform/files.h"
#ifdef KVSETUP_TEST_BUILD
#include "app/test_product.h"
#endif

namespace {

#ifdef KVSETUP_TEST_BUILD
// The test build changes the product as KVSETUP_TEST_PRODUCT says.
void ApplyTestProductHook() {
  const std::string ignored = app::ApplyTestProductFromEnvironment();
  if (!ignored.empty()) std::fprintf(stderr, "kvsetup-test: ignored in %s: %s\n", app::kTestProductVariable, ignored.c_str());
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  bool print_config = false;
  for (int i = 1; i < argc; ++i) {
#ifdef _WIN32
    args.emplace_back(argv[i]);  // already in the ANSI code page
#else
    args.push_back(platform::Utf8ToAnsi(argv[i]));
#endif
    if (std::strcmp(argv[i], "--print-config") == 0) print_config = true;
  }
  app::StartLocaleUnit(args);
  if (print_config) {
    const std::string report = app::PrintConfig(platform::ExecutablePath(), args);
    std::fwrite(report.data(), 1, report.size(), stdout);
    app::FinishLocaleUnit();
    return 0;
  }
#ifdef KVSETUP_TEST_BUILD
  app::AfterProductDefinition = &ApplyTestProductHook;
#endif
  const int code = app::RunSetupProgram(platform::ExecutablePath());
  app::FinishLocaleUnit();
  return code;
}

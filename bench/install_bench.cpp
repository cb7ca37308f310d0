// Install speed against the number of files: a full installation (extraction,
// placing, Dirs recording, uninstall list, shortcuts, data file) of 2,000,
// 10,000 and 20,000 small files, then a re-installation over it (every file
// replaced, the data file merged). Prints files per second for each; the rate
// should not fall by more than a third from the smallest to the largest.
//
// Needs Info-ZIP zip (the archives are made with it, with the product
// password). Linux build; the machine is a temporary Wine-style prefix.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/folders.h"
#include "app/install_state.h"
#include "app/product.h"
#include "app/program_data.h"
#include "app/setup_config.h"
#include "engine/env.h"
#include "engine/install_run.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui.h"

namespace {

// Files through the platform; shortcuts and registry writes do nothing here.
class BenchEnv final : public engine::PlatformFileEnv {
 public:
  bool RegistryKeyExists(platform::RegistryRoot, std::string_view) override { return false; }
  bool RegistryReadDefault(platform::RegistryRoot, std::string_view, std::string*) override { return false; }
  bool CreateShellLink(std::string_view, std::string_view, std::string_view, std::string_view link) override {
    return WriteWholeFile(link, "LNK");
  }
  bool RunProgram(std::string_view, std::string_view, std::string_view, int) override { return true; }
  bool RegistryWriteDefault(platform::RegistryRoot, std::string_view, std::string_view) override { return true; }
  bool RegistryDeleteKey(platform::RegistryRoot, std::string_view) override { return true; }
};

std::string Host(const std::string& path) { return platform::HostPath(path); }

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "install_bench: %s failed\n", what);
    std::exit(1);
  }
}

void FillProgramData() {
  kvtest::UseLanguage("en");
  app::ResetSetupOptions();
  app::SourceDir = "C:\\dist";
  app::SystemDir = "C:\\windows\\system32";
  app::ProgramsMenuDir = "C:\\users\\b\\Programs";
  app::DesktopDir = "C:\\users\\b\\Desktop";
  app::InstallDir = "C:\\KV4";
  app::VolumeCount = 1;
  app::FileExtCount = 0;
  app::ParamsOverride = "-len";
  app::FinalMessage = false;
  app::FillProgramTexts("C:\\dist\\setup.exe");
  app::ExcludedFolders.clear();
  app::CurrentVolume = 1;
}

// Seconds of one installation.
double InstallOnce() {
  FillProgramData();
  BenchEnv env;
  engine::HeadlessInstallView view;
  engine::InstallRun run(view, env);
  const auto start = std::chrono::steady_clock::now();
  const engine::InstallOutcome outcome = run.FormShow();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Check(outcome == engine::InstallOutcome::kInstalled, "installation");
  return seconds;
}

}  // namespace

int main() {
  platform::SetHeadlessQuiet(true);
  const char* tmp = std::getenv("TMPDIR");
  const std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/kv_install_bench";
  std::printf("%8s %14s %14s\n", "files", "install f/s", "reinstall f/s");
  for (int files : {2000, 10000, 20000}) {
    platform::RemoveTree(root);
    ::setenv("KVSETUP_ROOT", root.c_str(), 1);
    Check(platform::ForceDirectories(root + "/drive_c/dist"), "prefix");
    for (const char* dir : {"C:\\windows\\system32", "C:\\users\\b\\Programs", "C:\\users\\b\\Desktop", "C:\\KV4"})
      Check(platform::ForceDirectories(dir), "folders");
    // 100 files per folder, 20 to 60 bytes each.
    const std::string tree = root + "/tree";
    for (int i = 0; i < files; ++i) {
      const std::string dir = tree + "/D" + std::to_string(i / 100);
      if (i % 100 == 0) Check(platform::ForceDirectories(dir), "tree");
      const std::string text = "file " + std::to_string(i) + std::string(static_cast<size_t>(15 + i % 40), 'x');
      platform::FileError error;
      platform::File f = platform::File::Open(dir + "/f" + std::to_string(i) + ".txt", platform::OpenMode::kCreate, &error);
      Check(f.IsOpen() && f.Write(text.data(), text.size()) == static_cast<int64_t>(text.size()) && f.Close(), "file");
    }
    const std::string zip = "cd '" + tree + "' && zip -q -r -P " + std::string(engine::kArchivePassword) + " '" +
                            Host("C:\\dist\\setup.dat") + "' .";
    Check(std::system(zip.c_str()) == 0, "zip");
    const double first = InstallOnce();
    const double second = InstallOnce();
    std::printf("%8d %14.0f %14.0f\n", files, files / first, files / second);
    std::fflush(stdout);
  }
  platform::RemoveTree(root);
  return 0;
}

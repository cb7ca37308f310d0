// Install speed against the number of files: a full installation (extraction,
// placing, Dirs recording, uninstall list, shortcuts, data file) of 2,000,
// 10,000 and 20,000 small files, then a re-installation over it (every file
// replaced, the data file merged). Prints files per second for each; the rate
// should not fall by more than a third from the smallest to the largest.
//
// Every call the engine makes to its Env is counted by kind, and the calls
// per file are printed for each run: every such call is a system call on
// Linux and a round trip to the Wine server under Wine.
//
// Needs Info-ZIP zip (the archives are made with it, with the product
// password). Linux build; the machine is a temporary Wine-style prefix.
#include <array>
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
  // Registry reads find nothing here: no key exists and no default value is returned.
  bool RegistryKeyExists(platform::RegistryRoot, std::string_view) override { return false; }
  bool RegistryReadDefault(platform::RegistryRoot, std::string_view, std::string*) override { return false; }
  // A shortcut becomes a small file holding "LNK" at the link path, so creating one still costs a
  // file write and leaves a file behind; the target, arguments and working folder are ignored.
  bool CreateShellLink(std::string_view, std::string_view, std::string_view, std::string_view link) override {
    return WriteWholeFile(link, "LNK");
  }
  // No program is started, and the call reports success.
  bool RunProgram(std::string_view, std::string_view, std::string_view, int) override { return true; }
  // Registry writes and deletes report success and change nothing.
  bool RegistryWriteDefault(platform::RegistryRoot, std::string_view, std::string_view) override { return true; }
  bool RegistryDeleteKey(platform::RegistryRoot, std::string_view) override { return true; }
  bool RegistryDeleteDefault(platform::RegistryRoot, std::string_view) override { return true; }
};

// Counts the calls that pass through it, by kind.
#define KV_ENV_CALLS(X)                                                                                       \
  X(FileExists) X(DirectoryExists) X(ReadFileAttributes) X(FileDosTime) X(FileSize) X(ListDirectory) X(IsLink) \
  X(PathKindOf) X(RegistryKeyExists) X(RegistryReadDefault) X(MakeDirectory) X(RemoveFile)                    \
  X(RemoveFileAtRestart) X(RemoveEmptyDirectory) X(RenameFile) X(CopyFileTo) X(WriteFileAttributes)           \
  X(ReadWholeFile) X(WriteWholeFile) X(CreateShellLink) X(RunProgram) X(RegistryWriteDefault)                 \
  X(RegistryDeleteKey) X(RegistryDeleteDefault)

// One enumerator per Env call kind, named k plus the call's name and generated from KV_ENV_CALLS;
// kCallKinds falls after the 24 kinds and sizes the counter arrays.
enum Call {
#define KV_ENUM(name) k##name,
  KV_ENV_CALLS(KV_ENUM)
#undef KV_ENUM
  kCallKinds
};
// Built from the same list in the same order, so kCallNames[k] names the kind counted in calls[k],
// and adding a kind to KV_ENV_CALLS keeps the two aligned.
const char* const kCallNames[] = {
#define KV_NAME(name) #name,
    KV_ENV_CALLS(KV_NAME)
#undef KV_NAME
};

class CountingEnv final : public engine::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  // One counter per kind, zeroed by the braces and indexed by Call.
  std::array<long, kCallKinds> calls{};
  // The sum over all kinds, printed as calls per file in the table.
  long total() const {
    long n = 0;
    for (long c : calls) n += c;
    return n;
  }

  // The comma operator first increments the counter and then returns the forwarded call's result
  // unchanged, so the engine sees exactly what the wrapped Env answers.
  bool FileExists(std::string_view p) override { return ++calls[kFileExists], EnvWrapper::FileExists(p); }
  bool DirectoryExists(std::string_view p) override {
    return ++calls[kDirectoryExists], EnvWrapper::DirectoryExists(p);
  }
  int64_t ReadFileAttributes(std::string_view p) override {
    return ++calls[kReadFileAttributes], EnvWrapper::ReadFileAttributes(p);
  }
  int64_t FileDosTime(std::string_view p) override { return ++calls[kFileDosTime], EnvWrapper::FileDosTime(p); }
  int64_t FileSize(std::string_view p) override { return ++calls[kFileSize], EnvWrapper::FileSize(p); }
  std::vector<std::string> ListDirectory(std::string_view p) override {
    return ++calls[kListDirectory], EnvWrapper::ListDirectory(p);
  }
  bool IsLink(std::string_view p) override { return ++calls[kIsLink], EnvWrapper::IsLink(p); }
  platform::PathKind PathKindOf(std::string_view p) override {
    return ++calls[kPathKindOf], EnvWrapper::PathKindOf(p);
  }
  bool RegistryKeyExists(platform::RegistryRoot r, std::string_view k) override {
    return ++calls[kRegistryKeyExists], EnvWrapper::RegistryKeyExists(r, k);
  }
  bool RegistryReadDefault(platform::RegistryRoot r, std::string_view k, std::string* v) override {
    return ++calls[kRegistryReadDefault], EnvWrapper::RegistryReadDefault(r, k, v);
  }
  bool MakeDirectory(std::string_view p) override { return ++calls[kMakeDirectory], EnvWrapper::MakeDirectory(p); }
  bool RemoveFile(std::string_view p) override { return ++calls[kRemoveFile], EnvWrapper::RemoveFile(p); }
  bool RemoveFileAtRestart(std::string_view p) override {
    return ++calls[kRemoveFileAtRestart], EnvWrapper::RemoveFileAtRestart(p);
  }
  bool RemoveEmptyDirectory(std::string_view p) override {
    return ++calls[kRemoveEmptyDirectory], EnvWrapper::RemoveEmptyDirectory(p);
  }
  bool RenameFile(std::string_view f, std::string_view t, bool r) override {
    return ++calls[kRenameFile], EnvWrapper::RenameFile(f, t, r);
  }
  bool CopyFileTo(std::string_view f, std::string_view t, bool x) override {
    return ++calls[kCopyFileTo], EnvWrapper::CopyFileTo(f, t, x);
  }
  bool WriteFileAttributes(std::string_view p, uint32_t a) override {
    return ++calls[kWriteFileAttributes], EnvWrapper::WriteFileAttributes(p, a);
  }
  bool ReadWholeFile(std::string_view p, std::string* b) override {
    return ++calls[kReadWholeFile], EnvWrapper::ReadWholeFile(p, b);
  }
  bool WriteWholeFile(std::string_view p, std::string_view b) override {
    return ++calls[kWriteWholeFile], EnvWrapper::WriteWholeFile(p, b);
  }
  bool CreateShellLink(std::string_view t, std::string_view a, std::string_view w, std::string_view l) override {
    return ++calls[kCreateShellLink], EnvWrapper::CreateShellLink(t, a, w, l);
  }
  bool RunProgram(std::string_view f, std::string_view p, std::string_view d, int s) override {
    return ++calls[kRunProgram], EnvWrapper::RunProgram(f, p, d, s);
  }
  bool RegistryWriteDefault(platform::RegistryRoot r, std::string_view k, std::string_view v) override {
    return ++calls[kRegistryWriteDefault], EnvWrapper::RegistryWriteDefault(r, k, v);
  }
  bool RegistryDeleteKey(platform::RegistryRoot r, std::string_view k) override {
    return ++calls[kRegistryDeleteKey], EnvWrapper::RegistryDeleteKey(r, k);
  }
  bool RegistryDeleteDefault(platform::RegistryRoot r, std::string_view k) override {
    return ++calls[kRegistryDeleteDefault], EnvWrapper::RegistryDeleteDefault(r, k);
  }
};

// Maps a Windows-style path to its host path in the prefix named by KVSETUP_ROOT, so that zip,
// which runs on the host, can write the archive where the engine will look for it.
std::string Host(const std::string& path) { return platform::HostPath(path); }

// Any failed step ends the benchmark with exit status 1, so no figures are printed for a broken
// setup.
void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "install_bench: %s failed\n", what);
    std::exit(1);
  }
}

// Points the engine's global program data at this prefix's folders, in English. The reset comes
// first so that the assignments after it are not undone, and the C: folders named here match the
// ones main creates.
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

// One run's wall time, its calls per kind, and the sum of those calls.
struct RunFigures {
  double seconds;
  std::array<long, kCallKinds> calls;
  long total;
};

// One installation: its time and the Env calls it made.
RunFigures InstallOnce() {
  // The program data is filled anew for each run, so the reinstallation starts from the same
  // settings as the first installation.
  FillProgramData();
  BenchEnv platform_env;
  // Engine calls go through the counter into the platform Env, so each counted call is also really
  // performed.
  CountingEnv env(platform_env);
  engine::HeadlessInstallView view;
  engine::InstallRun run(view, env);
  // Only FormShow is timed; filling the program data and building the Env and the view stay
  // outside the measurement.
  const auto start = std::chrono::steady_clock::now();
  const engine::InstallOutcome outcome = run.FormShow();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A run that does not end installed stops the benchmark, so no rate is ever printed for a failed
  // installation.
  Check(outcome == engine::InstallOutcome::kInstalled, "installation");
  return {seconds, env.calls, env.total()};
}

// "name 1.00 name 2.00 ...": the calls of each kind per file, those made.
std::string PerFile(const RunFigures& run, int files) {
  std::string out;
  char item[64];
  // Kinds that were never called are left out. For example, 20,000 WriteWholeFile calls over
  // 10,000 files add " WriteWholeFile 2.00".
  for (int k = 0; k < kCallKinds; ++k) {
    if (run.calls[k] == 0) continue;
    std::snprintf(item, sizeof item, " %s %.2f", kCallNames[k], static_cast<double>(run.calls[k]) / files);
    out += item;
  }
  return out;
}

}  // namespace

int main() {
  platform::SetHeadlessQuiet(true);
  const char* tmp = std::getenv("TMPDIR");
  // The work folder lies under TMPDIR when it is set and not empty, and under /tmp otherwise.
  const std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/kv_install_bench";
  std::printf("%8s %14s %14s %16s %16s\n", "files", "install f/s", "reinstall f/s", "install calls/f",
              "reinstall calls/f");
  std::string details;
  for (int files : {2000, 10000, 20000}) {
    // Each size starts from a fresh prefix, so its first installation meets an empty destination
    // folder.
    platform::RemoveTree(root);
    ::setenv("KVSETUP_ROOT", root.c_str(), 1);
    // drive_c/dist inside the prefix is the distribution folder C:\dist, where setup.dat is
    // written below.
    Check(platform::ForceDirectories(root + "/drive_c/dist"), "prefix");
    // These Windows-style paths land inside the prefix, because KVSETUP_ROOT names it by now.
    for (const char* dir : {"C:\\windows\\system32", "C:\\users\\b\\Programs", "C:\\users\\b\\Desktop", "C:\\KV4"})
      Check(platform::ForceDirectories(dir), "folders");
    // 100 files per folder, 20 to 60 bytes each.
    const std::string tree = root + "/tree";
    // File i goes to folder D(i/100), and that folder is created at its first file, where i % 100
    // == 0. For example, file 250 is D2/f250.txt.
    for (int i = 0; i < files; ++i) {
      const std::string dir = tree + "/D" + std::to_string(i / 100);
      if (i % 100 == 0) Check(platform::ForceDirectories(dir), "tree");
      // The content differs from file to file. For file 250 it is "file 250" followed by 15 + 250
      // % 40 = 25 x's, 33 bytes in all.
      const std::string text = "file " + std::to_string(i) + std::string(static_cast<size_t>(15 + i % 40), 'x');
      platform::FileError error;
      platform::File f = platform::File::Open(dir + "/f" + std::to_string(i) + ".txt", platform::OpenMode::kCreate, &error);
      // The write must return the full length and the close must succeed.
      Check(f.IsOpen() && f.Write(text.data(), text.size()) == static_cast<int64_t>(text.size()) && f.Close(), "file");
    }
    // zip runs from inside the tree, so its entries are stored relative to it (D0/f0.txt, ...). It
    // encrypts them with the product's password and writes the result straight into the
    // distribution folder as setup.dat.
    const std::string zip = "cd '" + tree + "' && zip -q -r -P " + std::string(engine::kArchivePassword) + " '" +
                            Host("C:\\dist\\setup.dat") + "' .";
    // A non-zero status, including the one returned when zip cannot be run, stops the benchmark.
    Check(std::system(zip.c_str()) == 0, "zip");
    const RunFigures first = InstallOnce();
    // Nothing is cleaned between the two runs, so the second run meets the first run's files in
    // C:\KV4.
    const RunFigures second = InstallOnce();
    // Calls per file divide the run's total by the file count: 50,000 calls over 10,000 files
    // print 5.00.
    std::printf("%8d %14.0f %14.0f %16.2f %16.2f\n", files, files / first.seconds, files / second.seconds,
                static_cast<double>(first.total) / files, static_cast<double>(second.total) / files);
    // Flushed so each row appears as soon as its size finishes, before the larger sizes run.
    std::fflush(stdout);
    // The per-kind lines are collected and printed after the table, so the table's rows stay
    // together.
    details += std::to_string(files) + " install:" + PerFile(first, files) + "\n" + std::to_string(files) +
               " reinstall:" + PerFile(second, files) + "\n";
  }
  std::printf("Env calls per file, by kind:\n%s", details.c_str());
  platform::RemoveTree(root);
  return 0;
}

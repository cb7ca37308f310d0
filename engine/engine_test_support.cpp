#include "engine/engine_test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>

#include "app/app_test_support.h"
#include "app/file_names.h"
#include "app/folders.h"
#include "app/install_state.h"
#include "app/product.h"
#include "app/program_data.h"
#include "app/setup_config.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tests/support/temp_dir.h"

namespace kvtest {

// ---------------------------------------------------------------- files

bool ReadAll(const std::string& path, std::string* bytes) {
  bytes->clear();
  platform::FileError error;
  platform::File f = platform::File::Open(path, platform::OpenMode::kRead, &error);
  if (!f.IsOpen()) return false;
  char buffer[8192];
  for (;;) {
    const int64_t n = f.Read(buffer, sizeof buffer, &error);
    if (n < 0) return false;
    if (n == 0) return true;
    bytes->append(buffer, static_cast<size_t>(n));
  }
}

std::string ReadAll(const std::string& path) {
  std::string bytes;
  ReadAll(path, &bytes);
  return bytes;
}

bool WriteAll(const std::string& path, std::string_view bytes) {
  const std::string dir = app::ExtractFileDir(path);
  if (!dir.empty()) platform::ForceDirectories(dir);
  platform::FileError error;
  platform::File f = platform::File::Open(path, platform::OpenMode::kCreate, &error);
  if (!f.IsOpen()) return false;
  if (!bytes.empty() && f.Write(bytes.data(), bytes.size(), &error) != static_cast<int64_t>(bytes.size()))
    return false;
  return f.Close();
}

namespace {

void SnapshotInto(const std::string& folder, const std::string& prefix, Tree& tree) {
  for (const std::string& name : platform::ListDirectory(folder)) {
    const std::string path = folder + "\\" + name;
    const std::string rel = prefix.empty() ? name : prefix + "\\" + name;
    if (platform::DirectoryExists(path)) {
      tree[rel] = "<dir>";
      SnapshotInto(path, rel, tree);
    } else {
      std::string content = ReadAll(path);
      const int64_t attributes = platform::ReadFileAttributes(path);
      if (attributes >= 0 && (attributes & platform::kAttrReadOnly)) content += "(ro)";
      tree[rel] = content;
    }
  }
}

}  // namespace

Tree Snapshot(const std::string& folder) {
  Tree tree;
  SnapshotInto(folder, "", tree);
  return tree;
}

std::string Describe(const Tree& tree) {
  std::string out;
  for (const auto& [path, content] : tree) out += path + " = " + content.substr(0, 60) + "\n";
  return out;
}

// ---------------------------------------------------------------- TestEnv

std::string TestEnv::Key(std::string_view path) { return app::UpperAscii(path); }

bool TestEnv::Refused(std::string_view path) const {
  return !fail_below_.empty() && Key(path).rfind(fail_below_, 0) == 0;
}

bool TestEnv::RegistryKeyExists(platform::RegistryRoot, std::string_view key) {
  return registry.count(Key(key)) != 0;
}

bool TestEnv::RegistryReadDefault(platform::RegistryRoot, std::string_view key, std::string* value) {
  const auto it = registry.find(Key(key));
  if (it == registry.end() || !it->second) return false;
  *value = *it->second;
  return true;
}

bool TestEnv::RegistryWriteDefault(platform::RegistryRoot, std::string_view key, std::string_view value) {
  // Missing parents are created, as the registry does.
  const std::string k = Key(key);
  for (size_t cut = k.find('\\'); cut != std::string::npos; cut = k.find('\\', cut + 1))
    registry.emplace(k.substr(0, cut), std::nullopt);
  registry[k] = std::string(value);
  registry_writes.push_back(std::string(key) + "=" + std::string(value));
  return true;
}

bool TestEnv::RegistryDeleteKey(platform::RegistryRoot, std::string_view key) {
  const std::string k = Key(key);
  for (auto it = registry.begin(); it != registry.end();) {
    if (it->first == k || it->first.rfind(k + "\\", 0) == 0) it = registry.erase(it);
    else ++it;
  }
  return true;
}

bool TestEnv::CreateShellLink(std::string_view target, std::string_view arguments, std::string_view work_dir,
                              std::string_view link_path) {
  if (Refused(link_path)) return false;
  const std::string dir = app::ExtractFileDir(link_path);
  if (!platform::DirectoryExists(dir)) return false;
  return PlatformFileEnv::WriteWholeFile(link_path, "LNK|" + std::string(target) + "|" + std::string(arguments) + "|" +
                                                   std::string(work_dir));
}

bool TestEnv::RunProgram(std::string_view file, std::string_view params, std::string_view dir, int show_mode) {
  started.push_back(std::string(file) + "|" + std::string(params) + "|" + std::string(dir) + "|" +
                    std::to_string(show_mode));
  return true;
}

bool TestEnv::RemoveFile(std::string_view path) {
  return !Locked(path) && PlatformFileEnv::RemoveFile(path);
}

bool TestEnv::RenameFile(std::string_view from, std::string_view to, bool replace) {
  if (Locked(from) || Locked(to) || Refused(to)) return false;
  return PlatformFileEnv::RenameFile(from, to, replace);
}

bool TestEnv::ReadWholeFile(std::string_view path, std::string* bytes) {
  if (Locked(path)) return false;
  return PlatformFileEnv::ReadWholeFile(path, bytes);
}

bool TestEnv::WriteWholeFile(std::string_view path, std::string_view bytes) {
  if (Locked(path) || Refused(path)) return false;
  return PlatformFileEnv::WriteWholeFile(path, bytes);
}

bool TestEnv::MakeDirectory(std::string_view path) {
  if (Refused(path)) return false;
  return PlatformFileEnv::MakeDirectory(path);
}

// ---------------------------------------------------------------- ScriptUi

ScriptUi::ScriptUi() { platform::SetUi(this); }
ScriptUi::~ScriptUi() { platform::SetUi(nullptr); }

platform::ModalResult ScriptUi::ShowMessage(std::string_view text, std::string_view, platform::MsgKind kind,
                                            unsigned buttons) {
  boxes.push_back({std::string(text), kind, buttons});
  if (answer) return answer(boxes.back());
  return (buttons & platform::kBtnIgnore) ? platform::ModalResult::kIgnore : platform::ModalResult::kOk;
}

// ---------------------------------------------------------------- HeldFile

HeldFile::HeldFile(TestEnv& env, const std::string& path) : env_(env), path_(path) {
#ifdef _WIN32
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) handle_ = reinterpret_cast<intptr_t>(h);
#else
  env_.Lock(path_);
#endif
  held_ = true;
}

HeldFile::~HeldFile() { Release(); }

void HeldFile::Release() {
  if (!held_) return;
  held_ = false;
#ifdef _WIN32
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
#else
  env_.Unlock(path_);
#endif
}

// ---------------------------------------------------------------- Machine

struct Machine::Impl {
  TempDir temp;
#ifndef _WIN32
  std::optional<std::string> old_root;
#endif
};

Machine::Machine() : impl_(std::make_unique<Impl>()) {
  platform::SetHeadlessQuiet(true);
  root = impl_->temp.path();
#ifdef _WIN32
  drive = root + "\\c";
  platform::ForceDirectories(drive);
#else
  if (const char* old = std::getenv("KVSETUP_ROOT")) impl_->old_root = old;
  ::setenv("KVSETUP_ROOT", platform::HostPath(root).c_str(), 1);
  platform::ForceDirectories(root + "/drive_c");
  drive = "C:";
#endif
  source = drive + "\\dist";
  install = drive + "\\KV4";
  system = drive + "\\windows\\system32";
  programs = drive + "\\users\\tester\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
  desktop = drive + "\\users\\tester\\Desktop";
  for (const std::string* dir : {&source, &install, &system, &programs, &desktop}) platform::ForceDirectories(*dir);
  FillProgramData();
}

Machine::~Machine() {
  platform::SetUi(nullptr);
#ifndef _WIN32
  if (impl_->old_root) ::setenv("KVSETUP_ROOT", impl_->old_root->c_str(), 1);
  else ::unsetenv("KVSETUP_ROOT");
#endif
}

void Machine::FillProgramData() {
  UseLanguage("en");
  app::ResetSetupOptions();
  app::SourceDir = source;
  app::SystemDir = system;
  app::ProgramsMenuDir = programs;
  app::DesktopDir = desktop;
  app::InstallDir = install;
  app::VolumeCount = 1;
  app::FileExtCount = 0;
  app::ParamsOverride = "-len";
  app::FillProgramTexts(source + "\\setup.exe");
  app::ExcludedFolders.clear();
  app::CurrentVolume = 1;
}

std::string Machine::FixturePath(const std::string& name) const {
  // The tests run in the source folder (also under Wine, where it is Z:\...).
  return "tests\\fixtures\\engine\\" + name;
}

void Machine::UseArchives(const std::vector<std::string>& names) {
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string target = source + "\\setup.dat" + (i == 0 ? std::string() : std::to_string(i + 1));
    std::string bytes;
    ReadAll(FixturePath(names[i]), &bytes);
    WriteAll(target, bytes);
  }
}

void Machine::InstallBasePackage(bool with_uninstaller) {
  for (int i = 0; i < app::BaseFileCount; ++i)
    WriteAll(install + "\\" + app::BaseFiles[i], "base package: " + app::BaseFiles[i]);
  if (with_uninstaller) WriteAll(system + "\\dravunel.exe", "the uninstaller");
}

std::string Machine::MakeDriveD() {
#ifdef _WIN32
  return {};
#else
  const std::string d = root + "/dosdevices/d:";
  platform::ForceDirectories(d);
  return d;
#endif
}

}  // namespace kvtest

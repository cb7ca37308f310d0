/*
 * Test helpers for the install engine: whole files read and written through platform::File,
 * recursive snapshots of a folder as a map from relative path to content, and TestEnv, which wraps
 * PlatformEnv to record started programs and registry writes and to fail calls on locked paths or
 * below a refused prefix. Shortcuts are checked by reading them back, with the Windows shell or by
 * parsing lnkinfo's output on Linux. Machine builds a temporary drive with the standard folders
 * and fills the global program data for it. On Linux it points KVSETUP_ROOT at that drive and
 * restores the old value in its destructor. HeldFile keeps a file locked for its lifetime, through
 * TestEnv's lock set on Linux.
 */
#include "engine/engine_test_support.h"

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#endif

#include <cstdio>
#include <cstdlib>

#include "app/app_test_support.h"
#include "app/file_names.h"
#include "app/folders.h"
#include "app/install_state.h"
#include "app/product.h"
#include "app/program_data.h"
#include "app/setup_config.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "tests/support/temp_dir.h"

namespace kvtest {

// ---------------------------------------------------------------- files

bool ReadAll(const std::string& path, std::string* bytes) {
  // The output is cleared first, so a failed open leaves it empty. A read error returns false,
  // keeping the chunks appended before it.
  bytes->clear();
  platform::FileError error;
  platform::File f = platform::File::Open(path, platform::OpenMode::kRead, &error);
  if (!f.IsOpen()) return false;
  char buffer[8192];
  for (;;) {
    // Reads in 8 KB chunks until Read returns 0 at the end of the file; a negative count means an
    // error.
    const int64_t n = f.Read(buffer, sizeof buffer, &error);
    if (n < 0) return false;
    if (n == 0) return true;
    bytes->append(buffer, static_cast<size_t>(n));
  }
}

// The success flag is dropped, so an unreadable file and an empty file both give "".
std::string ReadAll(const std::string& path) {
  std::string bytes;
  ReadAll(path, &bytes);
  return bytes;
}

bool WriteAll(const std::string& path, std::string_view bytes) {
  // The parent folder and any missing ancestors are created first, so a file can be written into a
  // new folder. A failure there shows up as the open failing.
  const std::string dir = app::ExtractFileDir(path);
  if (!dir.empty()) platform::ForceDirectories(dir);
  platform::FileError error;
  platform::File f = platform::File::Open(path, platform::OpenMode::kCreate, &error);
  if (!f.IsOpen()) return false;
  // Nothing is written for empty bytes; the open alone creates the file.
  if (!bytes.empty() && f.Write(bytes.data(), bytes.size(), &error) != static_cast<int64_t>(bytes.size()))
    return false;
  // A failed close counts as a failed write.
  return f.Close();
}

namespace {

// Walks the folder depth-first and keys each entry by its path relative to the starting folder,
// joined with backslashes. A folder gets "<dir>" and then its contents are added. For example,
// C:\KV4\a\b.txt snapped from C:\KV4 is keyed "a\b.txt".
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
      // A negative value means the attributes could not be read, and the file is then recorded
      // without "(ro)".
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
  // One line per entry, in the map's sorted key order, with each content cut to its first 60
  // bytes.
  for (const auto& [path, content] : tree) out += path + " = " + content.substr(0, 60) + "\n";
  return out;
}

// ---------------------------------------------------------------- TestEnv

std::string TestEnv::Key(std::string_view path) { return app::UpperAscii(path); }

bool TestEnv::Refused(std::string_view path) const {
  // Both paths and prefixes are upper-cased ASCII, so "c:\kv4\x" and "C:\KV4\X" match the same
  // prefix. rfind at position 0 only tests whether the path starts with the prefix, and an empty
  // prefix refuses nothing.
  return !fail_below_.empty() && Key(path).rfind(fail_below_, 0) == 0;
}

bool TestEnv::RegistryWriteDefault(platform::RegistryRoot root, std::string_view key, std::string_view value) {
  // The write is logged before it is made, so it appears in registry_writes even when the platform
  // write then fails.
  registry_writes.push_back(std::string(key) + "=" + std::string(value));
  return PlatformEnv::RegistryWriteDefault(root, key, value);
}

bool TestEnv::CreateShellLink(std::string_view target, std::string_view arguments, std::string_view work_dir,
                              std::string_view link_path) {
  if (Refused(link_path)) return false;
  return PlatformEnv::CreateShellLink(target, arguments, work_dir, link_path);
}

bool TestEnv::RunProgram(std::string_view file, std::string_view params, std::string_view dir, int show_mode) {
  // The program is only recorded, as "file|params|dir|mode", and the call always reports success.
  started.push_back(std::string(file) + "|" + std::string(params) + "|" + std::string(dir) + "|" +
                    std::to_string(show_mode));
  return true;
}

bool TestEnv::RemoveFile(std::string_view path) {
  // A locked file is never handed to the platform for removal.
  return !Locked(path) && PlatformEnv::RemoveFile(path);
}

bool TestEnv::RenameFile(std::string_view from, std::string_view to, bool replace) {
  // Both ends of a rename must be unlocked, and only the destination is tested against the refused
  // prefix.
  if (Locked(from) || Locked(to) || Refused(to)) return false;
  return PlatformEnv::RenameFile(from, to, replace);
}

bool TestEnv::MoveOpenFile(platform::File& file, std::string_view to) {
  if (Locked(to) || Refused(to) || !PlatformEnv::MoveOpenFile(file, to)) return false;
  // Counts only moves that pass the checks and succeed in the platform.
  ++open_moves;
  return true;
}

bool TestEnv::ReadWholeFile(std::string_view path, std::string* bytes) {
  // Reading is blocked by a lock but not by the refused prefix.
  if (Locked(path)) return false;
  return PlatformEnv::ReadWholeFile(path, bytes);
}

bool TestEnv::WriteWholeFile(std::string_view path, std::string_view bytes) {
  if (Locked(path) || Refused(path)) return false;
  return PlatformEnv::WriteWholeFile(path, bytes);
}

bool TestEnv::MakeDirectory(std::string_view path) {
  if (Refused(path)) return false;
  return PlatformEnv::MakeDirectory(path);
}

// ---------------------------------------------------------------- registry

std::vector<std::string> AssociationKeys(const std::string& ext) {
  std::vector<std::string> keys;
  // The extension key ".ext", the class key named by ext itself, and that class's DefaultIcon,
  // Shell, Shell\Open and Shell\Open\command subkeys. The empty value name reads each key's
  // default value.
  for (const std::string& key : {"." + ext, ext, ext + "\\DefaultIcon", ext + "\\Shell", ext + "\\Shell\\Open",
                                 ext + "\\Shell\\Open\\command"}) {
    if (!platform::RegistryKeyExists(platform::RegistryRoot::kClassesRoot, key)) continue;
    std::string value;
    if (platform::RegistryReadString(platform::RegistryRoot::kClassesRoot, key, "", &value))
      keys.push_back(key + "=" + value);
    else
      keys.push_back(key);
  }
  return keys;
}

// ---------------------------------------------------------------- shortcuts

namespace {

#ifdef _WIN32

// The shell's own link object reads the file.
bool ReadLinkFields(const std::string& link_path, LinkFields* out, std::string* why) {
  if (ReadLinkWithShell(link_path, out)) return true;
  *why = "the shell could not load it";
  return false;
}

// A copy of the file and the fields it should have, for lnkinfo on the host.
void ExportLink(const std::string& link_path, const LinkFields& want) {
  // Nothing is exported unless KV_LNK_EXPORT names a folder and is not empty.
  const char* folder = std::getenv("KV_LNK_EXPORT");
  if (folder == nullptr || *folder == '\0') return;
  // The counter is shared by every call in the process, so the copies are numbered 1.lnk, 2.lnk,
  // ... The manifest is opened for appending and gets one tab-separated line per copy: name,
  // target, arguments and working folder.
  static int counter = 0;
  const std::string name = std::to_string(++counter) + ".lnk";
  ::CopyFileA(link_path.c_str(), (std::string(folder) + "\\" + name).c_str(), FALSE);
  if (FILE* f = std::fopen((std::string(folder) + "\\manifest.txt").c_str(), "ab")) {
    std::fprintf(f, "%s\t%s\t%s\t%s\n", name.c_str(), want.target.c_str(), want.arguments.c_str(),
                 want.work_dir.c_str());
    std::fclose(f);
  }
}

#else

// lnkinfo prints one field a line: "<tab>Label<tabs>: value".
std::string LnkinfoField(const std::string& output, const std::string& label) {
  // Takes the first occurrence of the label that starts a line (after spaces and tabs only) and is
  // followed, after any spaces or tabs, by a colon. Matches inside other text are skipped by
  // resuming after them. For example, "\tLocal path\t\t: C:\KV4\kv.exe" gives "C:\KV4\kv.exe".
  size_t at = 0;
  while ((at = output.find(label, at)) != std::string::npos) {
    // When no newline comes before the label, rfind gives npos and npos + 1 wraps to 0, the start
    // of the output.
    const size_t line_start = output.rfind('\n', at) + 1;
    size_t p = at + label.size();
    const bool whole = output.find_first_not_of(" \t", line_start) == at;
    while (p < output.size() && (output[p] == ' ' || output[p] == '\t')) ++p;
    if (whole && p < output.size() && output[p] == ':') {
      // Skips the colon and one space after it, when there is one.
      p += 1 + (p + 1 < output.size() && output[p + 1] == ' ');
      // With no newline after the value, find gives npos and substr takes the rest of the output.
      return output.substr(p, output.find('\n', p) - p);
    }
    at += label.size();
  }
  return {};  // lnkinfo leaves out an empty field
}

bool ReadLinkFields(const std::string& link_path, LinkFields* out, std::string* why) {
  std::string host = platform::HostPath(link_path);
  std::string quoted = "'";
  // The host path is single-quoted for the shell, and each quote inside it is written as '\'' so
  // that it closes the quoting, adds an escaped quote and reopens it.
  for (char c : host) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  // stderr is merged into the pipe, so lnkinfo's error text ends up in the failure reason.
  FILE* pipe = ::popen(("lnkinfo " + quoted + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    *why = "lnkinfo could not be started";
    return false;
  }
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = ::pclose(pipe);
  // A non-zero status from pclose, including a failure to run lnkinfo, fails with all of the
  // collected output.
  if (status != 0) {
    *why = "lnkinfo failed (install Debian's liblnk-utils): " + output;
    return false;
  }
  // lnkinfo writes UTF-8; the program's text is code page 1251.
  out->target = platform::Utf8ToCp1251(LnkinfoField(output, "Local path"));
  out->arguments = platform::Utf8ToCp1251(LnkinfoField(output, "Command line arguments"));
  out->work_dir = platform::Utf8ToCp1251(LnkinfoField(output, "Working directory"));
  return true;
}

#endif

}  // namespace

::testing::AssertionResult LinkIs(const std::string& link_path, const LinkFields& want) {
  // A missing file fails before any reader is tried.
  if (!platform::FileExists(link_path)) return ::testing::AssertionFailure() << "no shortcut " << link_path;
  LinkFields got;
  std::string why;
  if (!ReadLinkFields(link_path, &got, &why)) return ::testing::AssertionFailure() << link_path << ": " << why;
#ifdef _WIN32
  // The export happens only after the link was read, whether or not its fields then match.
  ExportLink(link_path, want);
#endif
  // All three fields must match exactly; otherwise each read value is shown next to the expected
  // one.
  if (got.target == want.target && got.arguments == want.arguments && got.work_dir == want.work_dir)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << link_path << "\n  target    '" << got.target << "', expected '"
                                       << want.target << "'\n  arguments '" << got.arguments << "', expected '"
                                       << want.arguments << "'\n  work dir  '" << got.work_dir << "', expected '"
                                       << want.work_dir << "'";
}

// ---------------------------------------------------------------- ScriptUi

ScriptUi::ScriptUi() { platform::SetUi(this); }
// Clears the global UI that the constructor installed.
ScriptUi::~ScriptUi() { platform::SetUi(nullptr); }

platform::ModalResult ScriptUi::ShowMessage(std::string_view text, std::string_view, platform::MsgKind kind,
                                            unsigned buttons) {
  // Each box is recorded before it is answered. Without an answer function, a box that offers
  // Ignore gets Ignore and any other box gets Ok.
  boxes.push_back({std::string(text), kind, buttons});
  if (answer) return answer(boxes.back());
  return (buttons & platform::kBtnIgnore) ? platform::ModalResult::kIgnore : platform::ModalResult::kOk;
}

// ---------------------------------------------------------------- HeldFile

HeldFile::HeldFile(TestEnv& env, const std::string& path) : env_(env), path_(path) {
#ifdef _WIN32
  // Opened with read sharing only, so other opens for writing or deleting fail while it is held.
  // If the open fails, handle_ stays -1, yet the object still counts as held.
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) handle_ = reinterpret_cast<intptr_t>(h);
#else
  // The lock lives only in the TestEnv, so only calls made through that env see it.
  env_.Lock(path_);
#endif
  held_ = true;
}

HeldFile::~HeldFile() { Release(); }

void HeldFile::Release() {
  // held_ makes a second Release do nothing, so calling it before the destructor is fine.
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
  // The value of KVSETUP_ROOT before this machine, if there was one, for the destructor to put
  // back.
  std::optional<std::string> old_root;
#endif
};

Machine::Machine() : impl_(std::make_unique<Impl>()) {
  platform::SetHeadlessQuiet(true);
  root = impl_->temp.path();
#ifdef _WIN32
  drive = root + "\\c";
  platform::ForceDirectories(drive);
  static int machines = 0;
  // Unique per process and per machine, since under Windows the registry is the system's: the
  // second machine of process 1234 gets "kvs1234x2".
  ext = "kvs" + std::to_string(::GetCurrentProcessId()) + "x" + std::to_string(++machines);
#else
  ext = "kvs";
  // The old value is saved before KVSETUP_ROOT is pointed at the temporary folder. drive_c inside
  // it then serves as C:, and every folder below is a Windows-style path.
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
  // Each standard folder is created, with its parents, before the program data that names them is
  // filled.
  for (const std::string* dir : {&source, &install, &system, &programs, &desktop}) platform::ForceDirectories(*dir);
  FillProgramData();
}

Machine::~Machine() {
  platform::SetUi(nullptr);
#ifdef _WIN32
  // Under Windows the association keys are removed from the real registry.
  platform::RegistryDeleteKey(platform::RegistryRoot::kClassesRoot, "." + ext);
  platform::RegistryDeleteKey(platform::RegistryRoot::kClassesRoot, ext);
#endif
#ifndef _WIN32
  // KVSETUP_ROOT returns to its value before the machine, or is unset when there was none.
  if (impl_->old_root) ::setenv("KVSETUP_ROOT", impl_->old_root->c_str(), 1);
  else ::unsetenv("KVSETUP_ROOT");
#endif
}

void Machine::FillProgramData() {
  // The reset comes before the assignments so they are not undone. The program texts are filled
  // from setup.exe's path in this machine's distribution folder.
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
    // The first archive is setup.dat and later ones are setup.dat2, setup.dat3, ...: index 1 gives
    // "setup.dat2".
    const std::string target = source + "\\setup.dat" + (i == 0 ? std::string() : std::to_string(i + 1));
    std::string bytes;
    // A fixture that cannot be read yields an empty archive file, not a failure.
    ReadAll(FixturePath(names[i]), &bytes);
    WriteAll(target, bytes);
  }
}

void Machine::InstallBasePackage(bool with_uninstaller) {
  // Each file holds "base package: " and its own name, so in a snapshot a replaced file can be
  // told from the original.
  for (int i = 0; i < app::BaseFileCount; ++i)
    WriteAll(install + "\\" + app::BaseFiles[i], "base package: " + app::BaseFiles[i]);
  if (with_uninstaller) WriteAll(system + "\\dravunel.exe", "the uninstaller");
}

std::string Machine::MakeDriveD() {
#ifdef _WIN32
  // Windows has no such folder to offer, so the result is empty.
  return {};
#else
  const std::string d = root + "/dosdevices/d:";
  platform::ForceDirectories(d);
  return d;
#endif
}

Tree MachineState(const Machine& m) {
  Tree tree = Snapshot(m.drive);
  for (auto it = tree.begin(); it != tree.end();) {
    // Entries starting with "dist" (the distribution folder and everything below it) are erased.
    // erase returns the next entry, so the iterator advances by hand only when nothing was
    // removed.
    if (it->first.rfind("dist", 0) == 0)
      it = tree.erase(it);
    else
      ++it;
  }
  return tree;
}

}  // namespace kvtest

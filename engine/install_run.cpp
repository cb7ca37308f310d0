#include "engine/install_run.h"

#include <optional>
#include <utility>

#include "app/file_names.h"
#include "app/folders.h"
#include "app/install_dir_macro.h"
#include "app/install_state.h"
#include "app/messages.h"
#include "app/setup_config.h"
#include "app/text_format.h"
#include "app/volumes.h"
#include "engine/install_rules.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace engine {
namespace {

constexpr int kDirsCapacity = 101;

std::string FolderOf(std::string_view path) {
  const size_t cut = path.find_last_of('\\');
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

bool IsDrive(std::string_view path) { return path.size() == 2 && path[1] == ':'; }

}  // namespace

std::string StatusReadingText() { return app::SetupCaption + app::StatusReading; }
std::string StatusCopyingText() { return app::SetupCaption + app::StatusCopying; }
std::string StatusShortcutsText() { return app::SetupCaption + app::StatusShortcuts; }

InstallRun::InstallRun(InstallView& view, Env& env)
    : view_(view), env_(env), journal_(env), unzip_(std::make_unique<TUnZip>()) {
  TUnZip& z = *unzip_;
  z.RecreateDirs = true;
  z.OverwriteMode = TUZOverwriteMode::Always;
  z.DoAll = true;
  // The end event moves files out of the work folder and makes folders, never
  // a link; the work folder itself goes only in the last entry's event, after
  // which nothing more is extracted.
  z.HandlersKeepFolders = true;
  // The work folder is made by the run and left to the reader: a name is
  // looked at only when something is in its way (a name held twice, the
  // program's own copy), not before every file.
  z.FreshDestination = true;
  z.OnTotalPercentDone = [this](TUnZip& sender, int percent) { UnZip1TotalPercentDone(sender, percent); };
  z.OnFileWritten = [this](TUnZip& sender, int index, platform::File& file, std::string& name) {
    UnZip1FileWritten(sender, index, file, name);
  };
  z.OnEndUnZip = [this](TUnZip& sender, int index, const std::string& name) { UnZip1EndUnZip(sender, index, name); };
  // An entry that cannot be extracted whole (wrong password, bad CRC, a name
  // the reader refuses) ends the installation: a half-installed package is
  // not reported as a success.
  z.OnSkippingFile = [](TUnZip& sender, TSkipReason, const std::string& name, int) {
    throw EInstallFailed("entry \"" + name + "\" not extracted: " + sender.LastFailure());
  };
  z.OnBadCRC = [](TUnZip& sender, uint32_t, uint32_t, int index) {
    throw EInstallFailed("entry \"" + sender.EntryPath(index) + "\" failed its check: " + sender.LastFailure());
  };
}

InstallRun::~InstallRun() = default;

// ---------------------------------------------------------------- start

void InstallRun::ExpandMacros() {
  using app::ExpandInstallDir;
  app::RunFile = ExpandInstallDir(app::RunFile);
  app::RunDir = ExpandInstallDir(app::RunDir);
  app::ParamsOverride = TrimBlanks(ExpandStartDir(ExpandInstallDir(app::ParamsOverride)));
  app::RunParams = !app::ParamsOverride.empty() ? app::ParamsOverride : ExpandInstallDir(app::RunParams);
  for (int i = 0; i < app::DirCount; ++i) app::Dirs[i] = ExpandInstallDir(app::Dirs[i]);
  for (int i = 0; i < app::LinkCount; ++i) {
    app::TLink& link = app::Links[i];
    link.FileName = ExpandInstallDir(link.FileName);
    link.Params = ExpandInstallDir(link.Params);
    link.WorkDir = ExpandInstallDir(link.WorkDir);
    link.LinkDir = ExpandInstallDir(link.LinkDir);
  }
  for (int i = 0; i < app::FileExtCount; ++i) app::FileExts[i].Dir = ExpandInstallDir(app::FileExts[i].Dir);
}

std::string InstallRun::ExpandStartDir(std::string_view text) const {
  return engine::ExpandStartDir(text, app::SourceDir);
}

bool InstallRun::ForceDirectoriesNoted(const std::string& folder) {
  // Walk up to the first folder that exists, then create the missing ones
  // from the top down, each noted for a roll-back.
  std::vector<std::string> missing;
  std::string at = folder;
  while (!at.empty() && !IsDrive(at) && !env_.DirectoryExists(at)) {
    missing.push_back(at);
    const std::string parent = FolderOf(at);
    if (parent == at) break;
    at = parent;
  }
  // Nothing was missing: the folder is there, or it is a drive or nothing.
  if (missing.empty()) return IsDrive(folder) ? env_.DirectoryExists(folder) : !folder.empty();
  if (!at.empty() && !IsDrive(at)) known_dirs_.emplace(app::UpperAscii(at), false);
  for (size_t i = missing.size(); i-- > 0;) {
    if (!env_.MakeDirectory(missing[i])) return false;
    journal_.CreatedDirectory(missing[i]);
    known_dirs_[app::UpperAscii(missing[i])] = true;
  }
  return true;
}

void InstallRun::EnsureFolder(const std::string& folder, bool* made_by_run) {
  *made_by_run = false;
  std::string upper = app::UpperAscii(folder);
  if (const auto known = known_dirs_.find(upper); known != known_dirs_.end()) {
    *made_by_run = known->second;
    return;
  }
  // In a folder known to be there the folder is made at once: the making is
  // the look (it is refused when something has the name), and only a refusal
  // is looked at.
  if (known_dirs_.count(FolderOf(upper)) != 0 && env_.MakeDirectory(folder)) {
    journal_.CreatedDirectory(folder);
    known_dirs_.emplace(std::move(upper), true);
    RecordDir(folder);
    *made_by_run = true;
    return;
  }
  if (env_.DirectoryExists(folder)) {
    known_dirs_.emplace(std::move(upper), false);
  } else if (ForceDirectoriesNoted(folder)) {
    RecordDir(folder);
    *made_by_run = true;
  }
}

void InstallRun::SetStatus(const std::string& text) {
  // Once per phase, not once per file: in the window every change is a
  // message to the status line.
  if (text == status_) return;
  status_ = text;
  view_.SetStatusText(text);
}

void InstallRun::RecordDir(const std::string& folder) {
  std::string upper = app::UpperAscii(folder);
  if (dirs_upper_.count(upper) != 0 || app::DirCount >= kDirsCapacity) return;
  app::Dirs[app::DirCount++] = upper;
  dirs_upper_.insert(std::move(upper));
}

std::string InstallRun::NewNameIn(const std::string& folder, std::string_view stem) {
  for (;;) {
    std::string path = folder + "\\" + std::string(stem) + std::to_string(next_name_++) + ".tmp";
    if (env_.PathKindOf(path) == platform::PathKind::kNone) return path;
  }
}

bool InstallRun::CreateWorkFolders() {
  const std::string uninst = app::InstallDir + "\\UNINST";
  if (!env_.DirectoryExists(uninst)) {
    if (!env_.MakeDirectory(uninst)) return false;
    journal_.CreatedDirectory(uninst);
  }
  temp_dir_ = app::InstallDir + "\\TEMP";
  const platform::PathKind temp_kind = env_.PathKindOf(temp_dir_);
  if (temp_kind != platform::PathKind::kNone) {
    // A TEMP folder that was there (a user's D:\TEMP when the destination is
    // D:\) is not ours: the run extracts into a folder of its own inside it.
    if (temp_kind != platform::PathKind::kDirectory) return false;
    work_dir_ = NewNameIn(temp_dir_, "~kvsetup");
  } else {
    work_dir_ = temp_dir_;
  }
  if (!env_.MakeDirectory(work_dir_)) return false;
  journal_.CreatedDirectory(work_dir_);
  work_dir_ours_ = true;
  return true;
}

InstallOutcome InstallRun::FormShow() {
  if (started_) return outcome_;
  started_ = true;
  app::CurrentVolume = 1;
  SetStatus(StatusReadingText());
  view_.ProcessMessages();

  ExpandMacros();
  unzip_->Password = std::string(kArchivePassword);
  view_.SetProgressPosition(0);
  view_.SetProgressMax(app::VolumeCount * 100 + app::LinkCount * 5);
  UpdateFailures.clear();
  CreateFailures.clear();
  ShortcutFailures.clear();
  GroupFailure.clear();

  dirs_upper_.clear();
  for (int i = 0; i < app::DirCount; ++i) dirs_upper_.insert(app::UpperAscii(app::Dirs[i]));
  excluded_upper_.clear();
  for (const std::string& name : app::ExcludedFolders) excluded_upper_.insert(TrimBlanks(app::UpperAscii(name)));
  preserved_upper_.clear();
  for (int i = 0; i < app::PreserveFileCount; ++i) preserved_upper_.insert(app::UpperAscii(app::PreserveFiles[i]));

  // A folder of Dirs that cannot be created is no reason to stop: the files
  // that need it fail later and are reported.
  for (int i = 0; i < app::DirCount; ++i) {
    if (!env_.DirectoryExists(app::Dirs[i])) ForceDirectoriesNoted(app::Dirs[i]);
  }

  Finished = false;
  if (!CreateWorkFolders()) {
    AbortInstall();
    view_.Terminate();
    return outcome_;
  }
  unzip_->SetDestDir(work_dir_);

  if (!app::SelfCopyName.empty()) {
    if (executable_path_.empty()) executable_path_ = platform::ExecutablePath();
    const std::string copy = work_dir_ + "\\" + app::SelfCopyName;
    env_.CopyFileTo(executable_path_, copy, false);
    ClearReadOnly(copy);
  }

  UninstallList.clear();
  UninstallList.push_back(app::UninstallTexts[0] + "|" + app::UninstallTexts[1] + "|" + app::UninstallTexts[2] +
                          "|" + app::UninstallTexts[3] + "|");
  for (int i = 0; i < app::UninstallExtraCount; ++i)
    UninstallList.push_back(app::ExpandInstallDir(app::UninstallExtras[i]));

  RunVolumes();
  if (!Finished) AbortInstall();
  view_.Terminate();
  return outcome_;
}

void InstallRun::RunVolumes() {
  try {
    for (int n = 1; n <= app::VolumeCount; ++n) {
      unzip_->SetZipName(app::VolumePath(n));
      app::CurrentVolume = n;
      unzip_->ExtractFiles();
    }
    // An archive whose last entry is a folder fires no end event for it: the
    // installation is finished once every volume was extracted whole.
    if (!Finished) FinishInstall();
  } catch (const std::exception&) {
    // The loop ends; without Finished the run rolls back.
  }
}

void InstallRun::UnZip1TotalPercentDone(TUnZip&, int Percent) {
  view_.SetProgressPosition((app::CurrentVolume - 1) * 100 + Percent);
}

void InstallRun::UnZip1FileWritten(TUnZip& sender, int FileIndex, platform::File& File, std::string& FName) {
  // A new file in a folder this run made is moved there while it is still
  // open: the move by name would open it again (under Wine three more
  // requests to the server per file). The move is also the look at the
  // destination, as in PlaceFile.
  open_move_ = OpenMove::kNone;
  std::string dst;
  bool system = false;
  if (!PlaceOf(sender.EntryPath(FileIndex), &dst, &system)) return;
  const std::string folder = FolderOf(dst);
  bool made_by_run = false;
  if (!folder.empty()) EnsureFolder(folder, &made_by_run);
  if (!made_by_run) return;
  if (!env_.MoveOpenFile(File, dst)) {
    open_move_ = OpenMove::kFailed;
    return;
  }
  journal_.CreatedFile(dst);
  if (!system) UninstallList.push_back(dst);
  FName = dst;
  open_move_ = OpenMove::kPlaced;
}

void InstallRun::UnZip1EndUnZip(TUnZip& sender, int FileIndex, const std::string&) {
  SetStatus(StatusCopyingText());
  const OpenMove open_move = std::exchange(open_move_, OpenMove::kNone);
  if (open_move != OpenMove::kPlaced) PlaceFile(sender.EntryPath(FileIndex), open_move == OpenMove::kFailed);
  if (FileIndex == sender.EntryCount() - 1 && app::CurrentVolume == app::VolumeCount) FinishInstall();
}

// ---------------------------------------------------------------- placing

bool InstallRun::IsSkippedDir(std::string_view folder) const {
  const size_t cut = folder.find('\\');
  const std::string first = TrimBlanks(app::UpperAscii(folder.substr(0, cut)));
  return !first.empty() && excluded_upper_.count(first) != 0;
}

bool InstallRun::IsSystemPath(std::string_view stored_path) { return engine::IsSystemPath(stored_path); }

bool InstallRun::IsKV4Dll(std::string_view destination) { return engine::IsKV4Dll(destination); }

bool InstallRun::IsReplaceable(std::string_view stored_path) const {
  return preserved_upper_.count(app::UpperAscii(stored_path)) == 0;
}

void InstallRun::ClearReadOnly(const std::string& path) {
  const int64_t attributes = env_.ReadFileAttributes(path);
  if (attributes < 0 || (attributes & platform::kAttrReadOnly) == 0) return;
  if (env_.WriteFileAttributes(path, static_cast<uint32_t>(attributes) & ~platform::kAttrReadOnly))
    journal_.AttributesChanged(path, static_cast<uint32_t>(attributes));
}

std::string InstallRun::Quoted(std::string_view path) { return "\"" + std::string(path) + "\", "; }

bool InstallRun::AskLocked(const std::string& destination) {
  return platform::CurrentUi().ShowMessage(app::Format(app::MsgFileLocked, {destination, app::ProductName}), "",
                                           platform::MsgKind::kWarning,
                                           platform::kBtnRetry | platform::kBtnIgnore) == platform::ModalResult::kRetry;
}

bool InstallRun::PlaceOf(const std::string& stored_path, std::string* destination, bool* system) const {
  const std::string& s = stored_path;
  // Whatever an archive's names say, nothing is written outside the
  // destination and the system folder.
  if (!IsSafeStoredPath(s)) throw EInstallFailed("unsafe stored path \"" + s + "\"");
  if (IsSkippedDir(StoredFolderOf(s))) return false;
  *system = IsSystemPath(s);
  if (*system) {
    const std::string rest = s.substr(7, 200);
    if (!IsSafeStoredPath(rest)) throw EInstallFailed("unsafe stored path \"" + s + "\"");
    *destination = app::SystemDir + "\\" + rest;
  } else {
    *destination = app::InstallDir + "\\" + s;
  }
  return true;
}

void InstallRun::PlaceFile(const std::string& stored_path, bool move_tried) {
  const std::string& s = stored_path;
  std::string dst;
  bool system = false;
  if (!PlaceOf(s, &dst, &system)) return;
  const std::string src = work_dir_ + "\\" + s;

  // In a folder this run made, files are new (unless an archive holds a name
  // twice): the move is the look at the destination, and one that may not
  // replace changes nothing when something is in the way. (Under Wine a look
  // for a name that is not there reads the whole folder.) Elsewhere, and after
  // such a move failed, the machine is asked once what stands there: nothing
  // (-1), a folder, or a file with its attributes.
  const std::string folder = FolderOf(dst);
  bool made_by_run = false;
  if (!folder.empty()) EnsureFolder(folder, &made_by_run);
  if (made_by_run && !move_tried && env_.RenameFile(src, dst, false)) {
    journal_.CreatedFile(dst);
    if (!system) UninstallList.push_back(dst);
    return;
  }
  const int64_t attributes = env_.ReadFileAttributes(dst);
  const bool file_there = attributes >= 0 && (attributes & platform::kAttrDirectory) == 0;
  const bool read_only = file_there && (attributes & platform::kAttrReadOnly) != 0;
  // With nothing in the way, a move tried above has failed already.
  const bool may_move = file_there || !made_by_run;

  // The file system keeps times in 2-second steps: equal DOS times are equal
  // dates, and the system file already there wins.
  if (system && file_there && !IsKV4Dll(dst) && env_.FileDosTime(src) <= env_.FileDosTime(dst)) {
    env_.RemoveFile(src);
    return;
  }

  if (IsReplaceable(s)) {
    bool free = may_move;
    if (file_there) {
      const uint32_t old = static_cast<uint32_t>(attributes);
      if (read_only && env_.WriteFileAttributes(dst, old & ~platform::kAttrReadOnly))
        journal_.AttributesChanged(dst, old);
      // The old file is kept beside it until the run is finished.
      while (!journal_.SetAside(dst)) {
        if (!AskLocked(dst)) {
          free = false;
          break;
        }
      }
      if (!free && read_only) env_.WriteFileAttributes(dst, old);
    }
    const bool moved = free && env_.RenameFile(src, dst, false);
    if (!moved) {
      // A failed move never loses the old file: it is put back at once.
      if (file_there && free) journal_.PutBack(dst);
      UpdateFailures += Quoted(dst);
      env_.RemoveFile(src);
      return;
    }
    if (!file_there) journal_.CreatedFile(dst);
  } else {
    if (file_there) {
      env_.RemoveFile(src);
    } else if (may_move && env_.RenameFile(src, dst, false)) {
      journal_.CreatedFile(dst);
    } else {
      CreateFailures += Quoted(dst);
      env_.RemoveFile(src);
      return;
    }
  }
  if (!system) UninstallList.push_back(dst);
}

// ---------------------------------------------------------------- finishing

int64_t InstallRun::FileSizeOf(std::string_view path) { return env_.FileSize(path); }

void InstallRun::DeleteTree(const std::string& folder) {
  if (env_.PathKindOf(folder) == platform::PathKind::kDirectory) DeleteFolderContent(folder);
}

void InstallRun::DeleteFolderContent(const std::string& folder) {
  // Most folders of the work folder are empty by the end (their files were
  // placed): removed at once, they need no listing.
  if (env_.RemoveEmptyDirectory(folder)) return;
  for (const std::string& name : env_.ListDirectory(folder)) {
    const std::string path = folder + "\\" + name;
    const platform::PathKind kind = env_.PathKindOf(path);
    if (kind == platform::PathKind::kLink) continue;  // never followed, never removed
    if (kind == platform::PathKind::kDirectory) {
      DeleteFolderContent(path);
      continue;
    }
    if (env_.RemoveFile(path)) continue;
    // Files of this run's own folder: an archive's read-only attribute does
    // not keep one behind.
    const int64_t attributes = env_.ReadFileAttributes(path);
    if (attributes >= 0 && (attributes & platform::kAttrReadOnly))
      env_.WriteFileAttributes(path, static_cast<uint32_t>(attributes) & ~platform::kAttrReadOnly);
    env_.RemoveFile(path);
  }
  if (!env_.RemoveEmptyDirectory(folder)) env_.RemoveEmptyDirectory(folder);
}

void InstallRun::RegisterFileExt(const std::string& Ext, const std::string& Dir, const std::string& ExeName,
                                 const std::string& Description, int32_t IconIndex) {
  const std::string program = Dir + "\\" + ExeName;
  const std::pair<std::string, std::string> entries[] = {
      {"." + Ext, Ext},
      {Ext, Description},
      {Ext + "\\DefaultIcon", program + "," + std::to_string(IconIndex)},
      {Ext + "\\Shell", "Open"},
      {Ext + "\\Shell\\Open", "Open"},
      {Ext + "\\Shell\\Open\\command", "\"" + program + "\" \"%1\""},
  };
  constexpr auto kRoot = platform::RegistryRoot::kClassesRoot;
  for (const auto& [key, value] : entries) {
    const bool existed = env_.RegistryKeyExists(kRoot, key);
    std::optional<std::string> old;
    if (std::string v; existed && env_.RegistryReadDefault(kRoot, key, &v)) old = std::move(v);
    if (!env_.RegistryWriteDefault(kRoot, key, value)) return;
    if (existed) journal_.RegistryDefaultReplaced(kRoot, key, std::move(old));
    else journal_.RegistryKeyCreated(kRoot, key);
  }
}

bool InstallRun::MakeShortcut(const app::TLink& link, const std::string& link_path) {
  const bool existed = env_.FileExists(link_path);
  if (existed && !journal_.SetAside(link_path)) return false;
  if (!env_.CreateShellLink(link.FileName, link.Params, link.WorkDir, link_path)) {
    if (existed) {
      journal_.PutBack(link_path);
    } else if (env_.FileExists(link_path)) {
      env_.RemoveFile(link_path);
    }
    return false;
  }
  if (!existed) journal_.CreatedFile(link_path);
  return true;
}

void InstallRun::MakeShortcuts() {
  const std::string programs_upper = app::UpperAscii(app::ProgramsMenuDir);
  const std::string desktop_upper = app::UpperAscii(app::DesktopDir);
  const std::string group_dir = app::ProgramsMenuDir + app::GroupName;
  const std::string group_upper = app::UpperAscii(group_dir);

  // Without a Programs folder there is no place for the group: it would land
  // at the root of the current drive.
  if (app::StartMenu) {
    if (app::ProgramsMenuDir.empty() || !env_.DirectoryExists(app::ProgramsMenuDir)) {
      GroupFailure = app::Format(app::MsgGroupFailed, {ReportGroupName()}) + "\r\n";
    } else if (!env_.DirectoryExists(group_dir)) {
      if (env_.MakeDirectory(group_dir)) journal_.CreatedDirectory(group_dir);
      else GroupFailure = app::Format(app::MsgGroupFailed, {ReportGroupName()}) + "\r\n";
    }
  }

  shortcuts_in_group_ = 0;
  for (int i = 0; i < app::LinkCount; ++i) {
    const app::TLink& link = app::Links[i];
    const std::string dir_upper = app::UpperAscii(link.LinkDir);
    if (!desktop_upper.empty() && dir_upper == desktop_upper && !app::Desktop) continue;
    if (!programs_upper.empty() && dir_upper.find(programs_upper) != std::string::npos && !app::StartMenu) continue;
    const std::string link_path = link.LinkDir + "\\" + link.LinkName + ".lnk";
    if (FileSizeOf(link.FileName) < 0) {
      // The target did not come with this installation: an old shortcut to
      // it goes (kept until the run is finished); the target is not touched.
      if (env_.FileExists(link_path)) journal_.SetAside(link_path);
    } else if (env_.DirectoryExists(link.LinkDir) && MakeShortcut(link, link_path)) {
      UninstallList.push_back(link_path);
      if (dir_upper == group_upper) ++shortcuts_in_group_;
    } else {
      ShortcutFailures += Quoted(link.LinkDir + "\\" + link.LinkName);
    }
    view_.SetProgressPosition(view_.ProgressPosition() + 5);
    view_.ProcessMessages();
  }
}

void InstallRun::WriteUninstallData() {
  const std::string uninst = app::InstallDir + "\\UNINST";
  const std::string file = uninst + "\\" + app::LogFileName;
  const bool existed = env_.FileExists(file);
  std::vector<std::string> lines;
  if (existed) {
    ClearReadOnly(file);
    std::string bytes;
    if (!env_.ReadWholeFile(file, &bytes)) throw EInstallFailed("cannot read \"" + file + "\"");
    lines = MergeUninstallData(SplitLines(bytes), UninstallList);
  } else {
    lines = UninstallList;
  }
  // Written beside the old file and moved over it: a full disk never leaves
  // the earlier installation's data cut short.
  const std::string fresh = NewNameIn(uninst, "~kvnew");
  journal_.CreatedFile(fresh);
  if (!env_.WriteWholeFile(fresh, JoinLines(lines))) throw EInstallFailed("cannot write \"" + fresh + "\"");
  if (existed && !journal_.SetAside(file)) throw EInstallFailed("cannot replace \"" + file + "\"");
  if (!env_.RenameFile(fresh, file, false)) {
    if (existed) journal_.PutBack(file);
    throw EInstallFailed("cannot replace \"" + file + "\"");
  }
  if (!existed) journal_.CreatedFile(file);
  UninstallList.clear();
}

void InstallRun::FinishInstall() {
  if (Finished) return;
  if (!app::SelfCopyName.empty()) PlaceFile(app::SelfCopyName);
  if (work_dir_ours_) DeleteTree(work_dir_);
  SetStatus(StatusShortcutsText());

  for (int i = 0; i < app::FileExtCount; ++i) {
    const app::TFileExt& e = app::FileExts[i];
    RegisterFileExt(e.Ext, e.Dir, e.ExeName, e.Description, e.IconIndex);
  }
  MakeShortcuts();
  WriteUninstallData();
  Finished = true;
  journal_.Commit();

  SetStatus(app::SetupCaption);
  view_.Hide();

  UpdateFailures = FailureBlock(app::MsgFilesNotUpdated, UpdateFailures);
  CreateFailures = FailureBlock(app::MsgFilesNotCreated, CreateFailures);
  ShortcutFailures = FailureBlock(app::MsgShortcutsNotCreated, ShortcutFailures);
  ReportParts parts;
  parts.update_block = UpdateFailures;
  parts.create_block = CreateFailures;
  parts.group_failure = GroupFailure;
  parts.shortcut_block = ShortcutFailures;
  parts.shortcuts_in_group = app::LinkCount > 0 && app::StartMenu && shortcuts_in_group_ > 0;
  const bool run_program = !app::RunFile.empty() && app::Run && env_.FileExists(app::RunFile);
  parts.run_note = run_program;
  const bool problems = HadProblems(parts);
  report_ = ReportText(parts);
  outcome_ = problems ? InstallOutcome::kInstalledWithProblems : InstallOutcome::kInstalled;
  if (problems || app::FinalMessage)
    platform::CurrentUi().ShowMessage(report_, "", platform::MsgKind::kInformation, platform::kBtnOk);
  if (!problems && run_program) env_.RunProgram(app::RunFile, app::RunParams, app::RunDir, 0);
}

// ---------------------------------------------------------------- roll-back

void InstallRun::AbortInstall() {
  platform::CurrentUi().ShowMessage(app::Format(app::MsgDataCopyError, {app::VolumeFileName(app::CurrentVolume)}),
                                    "", platform::MsgKind::kError, platform::kBtnOk);
  // The archive stays open after a failed extraction: closed before the
  // folders around it are removed.
  unzip_->ResetArchive();
  if (work_dir_ours_) DeleteTree(work_dir_);
  journal_.RollBack();
  UninstallList.clear();
  outcome_ = InstallOutcome::kRolledBack;
}

}  // namespace engine

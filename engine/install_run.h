// The install run of the progress window (TInstF3): the members that live for
// one run and the routines of the run, from the first activation of the
// window to the final report or the roll-back.
//
// FormShow runs everything once: it expands the folder macros, creates the
// working folders, extracts every archive volume into the destination's TEMP
// folder with UnZip1, places each file (a new file in a folder the run made
// while it is still open, any other from the end event: PlaceFile), and
// after the last file of the last volume finishes the installation
// (FinishInstall: shortcuts, associations, uninstall data, report). Any
// failure before the uninstall data is written ends in AbortInstall, which
// shows the data-copy error and puts the machine back as it was.
//
// The run reads and changes the program data of app/ (product definition,
// options, folders, messages, ExcludedFolders, CurrentVolume); it reaches the
// machine only through `env`, asks its questions through
// platform::CurrentUi() and shows its progress through `view`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/product.h"
#include "engine/env.h"
#include "engine/install_view.h"
#include "engine/journal.h"
#include "platform/exceptions.h"
#include "unzip/unzip.h"

namespace engine {

// The password of the archive volumes.
inline constexpr std::string_view kArchivePassword = "5763049182736450918273645091827364";

// How a run ended; the program's exit code is the value.
enum class InstallOutcome {
  kNotRun = -1,
  kInstalled = 0,              // installed, nothing to report
  kInstalledWithProblems = 1,  // installed; the report lists what failed
  kRolledBack = 2,             // failed; everything was put back
};

// A failure that ends the installation (raised inside the extraction's
// events, it leaves ExtractFiles like an archive error).
class EInstallFailed : public platform::Exception {
  using platform::Exception::Exception;
};

class InstallRun {
 public:
  InstallRun(InstallView& view, Env& env);
  ~InstallRun();
  InstallRun(const InstallRun&) = delete;
  InstallRun& operator=(const InstallRun&) = delete;

  // The whole run; only the first call does anything, later ones return the
  // first outcome. Ends by asking the view to terminate the application.
  InstallOutcome FormShow();
  // The window never closes on request.
  static void FormCloseQuery(bool& can_close) { can_close = false; }

  // Events of UnZip1.
  void UnZip1TotalPercentDone(TUnZip& sender, int Percent);
  void UnZip1FileWritten(TUnZip& sender, int FileIndex, platform::File& File, std::string& FName);
  void UnZip1EndUnZip(TUnZip& sender, int FileIndex, const std::string& FName);

  // Moves one extracted file (stored path, "LIB\a.dll") from the TEMP folder
  // to its place and records it. `move_tried`: the move into a folder the run
  // made was tried while the file was open, and failed.
  void PlaceFile(const std::string& stored_path, bool move_tried = false);
  // Where a stored path goes (false for a file of an excluded folder); raises
  // for a path that would leave the destination or the system folder.
  bool PlaceOf(const std::string& stored_path, std::string* destination, bool* system) const;
  bool IsSkippedDir(std::string_view folder) const;
  static bool IsSystemPath(std::string_view stored_path);
  static bool IsKV4Dll(std::string_view destination);
  bool IsReplaceable(std::string_view stored_path) const;

  void FinishInstall();
  // Writes the six HKEY_CLASSES_ROOT entries of one association; the first
  // refused write ends it silently.
  void RegisterFileExt(const std::string& Ext, const std::string& Dir, const std::string& ExeName,
                       const std::string& Description, int32_t IconIndex);
  // Size of the file at `path` (hidden and system files count), or -1 when
  // there is no file there (nothing, or a folder).
  int64_t FileSizeOf(std::string_view path);
  void AbortInstall();
  std::string ExpandStartDir(std::string_view text) const;
  // Empties and removes a folder of this run's own; links are never followed.
  void DeleteTree(const std::string& folder);
  // Clears the read-only bit of a file (noted, so a roll-back sets it again).
  void ClearReadOnly(const std::string& path);

  // --- members that live for one run
  std::vector<std::string> UninstallList;
  std::string UpdateFailures;
  std::string CreateFailures;
  std::string ShortcutFailures;
  std::string GroupFailure;
  bool Finished = false;

  TUnZip& UnZip1() { return *unzip_; }
  InstallOutcome outcome() const { return outcome_; }
  // The report text built by the finishing step (shown or not).
  const std::string& report() const { return report_; }
  // The running setup program (copied when SelfCopyName is set); defaults to
  // platform::ExecutablePath().
  void set_executable_path(std::string path) { executable_path_ = std::move(path); }
  // The folder the archives are extracted into: the TEMP folder, or a folder
  // of this run inside a TEMP folder that was there before.
  const std::string& work_dir() const { return work_dir_; }

 private:
  void ExpandMacros();
  bool ForceDirectoriesNoted(const std::string& folder);
  // Makes sure the folder of a file to be placed exists (creating and
  // recording it when needed); `*made_by_run` tells whether this run made
  // it (in this call or before). Each folder is looked at once per run.
  void EnsureFolder(const std::string& folder, bool* made_by_run);
  void SetStatus(const std::string& text);
  void RecordDir(const std::string& folder);
  bool CreateWorkFolders();
  void RunVolumes();
  bool AskLocked(const std::string& destination);
  void MakeShortcuts();
  bool MakeShortcut(const app::TLink& link, const std::string& link_path);
  void WriteUninstallData();
  // DeleteTree below a folder known to be a folder and not a link.
  void DeleteFolderContent(const std::string& folder);
  std::string NewNameIn(const std::string& folder, std::string_view stem);
  static std::string Quoted(std::string_view path);

  InstallView& view_;
  Env& env_;
  Journal journal_;
  std::unique_ptr<TUnZip> unzip_;
  bool started_ = false;
  InstallOutcome outcome_ = InstallOutcome::kNotRun;
  std::string report_;
  std::string executable_path_;
  std::string temp_dir_;  // InstallDir\TEMP
  std::string work_dir_;  // where UnZip1 extracts
  bool work_dir_ours_ = false;
  std::unordered_set<std::string> dirs_upper_;  // Dirs in upper case
  // Folders known to exist, upper case, each with whether this run made it.
  std::unordered_map<std::string, bool> known_dirs_;
  // What the open-file event did with the entry the end event is about.
  enum class OpenMove { kNone, kPlaced, kFailed } open_move_ = OpenMove::kNone;
  std::string status_;                          // the status text last shown
  std::unordered_set<std::string> excluded_upper_;
  std::unordered_set<std::string> preserved_upper_;
  int shortcuts_in_group_ = 0;
  int next_name_ = 1;
};

// Status line texts: SetupCaption followed by the phase's text.
std::string StatusReadingText();
std::string StatusCopyingText();
std::string StatusShortcutsText();

}  // namespace engine

// TUnZip: the archive extraction component.
//
// The host sets the properties, names an archive in ZipName and calls
// ExtractFiles; the component opens the archive, reads its directory, selects
// the entries (DoAll, FilesList), extracts each one below DestDir and reports
// through its events. FileIndex in every event is a position in the sorted
// view of the entries. Failures that end a run are the exception classes
// below (each carries only its message) and the platform's stream errors.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "unzip/sorted_zip.h"
#include "unzip/unzip_work.h"
#include "unzip/zip_crypto.h"
#include "unzip/zip_entry.h"

class TStream;
class TLFNFileStream;

class EBadZipFile : public platform::Exception {
  using platform::Exception::Exception;
};
class EIncompleteZip : public platform::Exception {
  using platform::Exception::Exception;
};
class EFatalUnzipError : public platform::Exception {
  using platform::Exception::Exception;
};
class EUserCanceled : public platform::Exception {
  using platform::Exception::Exception;
};
class EBiggerThanUncompressed : public platform::Exception {
  using platform::Exception::Exception;
};

enum class TUZOverwriteMode { Prompt, Always, Never };
enum class TIncompleteZipMode { izAssumeMulti, izAssumeBad };
enum class TSkipReason { srBadPassword, srNoOverwrite, srFileOpenError };
enum class TVolumeMode { None, RemovableDisks, NumberedFiles };

class TUnZip;

// Events. Every handler gets the component as `sender`; FileIndex is a
// position in the sorted view (Entry(FileIndex)). A var (non-const reference)
// parameter is the handler's to change; what the component does with the
// change is said per event.

// Once per ExtractFiles, after the selection and before the first entry:
// NumFiles entries are selected, TotalBytes is the sum of their uncompressed
// sizes. Setting StopNow ends the run there (nothing is extracted; the result
// is NumFiles).
using TStartUnzipInfo = std::function<void(TUnZip& sender, int NumFiles, int64_t TotalBytes, bool& StopNow)>;
// After every piece of output written for the current entry (each 16000
// bytes, and the last, shorter piece): Percent of the entry done, 0 to 100.
using TFilePercentDone = std::function<void(TUnZip& sender, int Percent)>;
// Beside TFilePercentDone: Percent of the whole run's selected bytes done.
using TTotalPercentDone = std::function<void(TUnZip& sender, int Percent)>;
// Before an entry is decoded, its output file already created (FName, the
// full path); for a folder entry with RecreateDirs, after its folder was
// made (FName, the folder with its "\"). Setting Skip (file entries) closes
// the file and leaves the entry undecoded, counted as extracted.
using TStartUnZipEvent = std::function<void(TUnZip& sender, int FileIndex, const std::string& FName, bool& Skip)>;
// A good new file (not a replacement, not in a test), every byte and its
// time written, still open (File) and without its attributes: the handler
// may give it another name through the open file (File.MoveTo) and then puts
// that name in FName; the attributes, the clean-up of a failed close and
// OnEndUnZip follow the file there. A file the handler moved belongs to it
// from then on: the host records it at once.
using TFileWrittenEvent =
    std::function<void(TUnZip& sender, int FileIndex, platform::File& File, std::string& FName)>;
// After an entry's file is complete with a good CRC and in its final place
// (FName, the full path), its time and attributes set.
using TEndUnZipEvent = std::function<void(TUnZip& sender, int FileIndex, const std::string& FName)>;
// OverwriteMode Prompt, the entry's file exists (FName, the full path):
// OverWriteIt comes in false; set it to replace the file. A changed FName is
// the path the entry is written to instead.
using TPromptForOverwrite =
    std::function<void(TUnZip& sender, bool& OverWriteIt, int FileIndex, std::string& FName)>;
// An entry is left out (FName, its stored path): srBadPassword (no password
// passed the check, or the CRC failed on an encrypted entry), srNoOverwrite
// (the file exists and is not replaced), srFileOpenError (an unsafe path, a
// link on the way, unknown sizes, or with SkipUncreatableFiles a file that
// cannot be created). LastFailure says more. The entry is not counted.
using TSkippingFile =
    std::function<void(TUnZip& sender, TSkipReason Reason, const std::string& FName, int FileIndex)>;
// The password failed an encrypted entry's check byte, or its CRC check:
// NewPassword comes in as the current Password; a different one becomes
// Password and the entry is tried again; left as it is, the entry is skipped.
using TBadPassword = std::function<void(TUnZip& sender, int FileIndex, std::string& NewPassword)>;
// An entry without encryption decoded to a CRC (CalcCRC) other than the
// stored one (StoredCRC), or to another size; its file has been deleted and
// the entry is not counted.
using TBadCRC = std::function<void(TUnZip& sender, uint32_t CalcCRC, uint32_t StoredCRC, int FileIndex)>;
// The archive has no end record: IncompleteMode comes in as
// IncompleteZipMode; izAssumeMulti raises EIncompleteZip, izAssumeBad
// rebuilds the directory from the local headers. The choice is kept in
// IncompleteZipMode.
using TIncompleteZip = std::function<void(TUnZip& sender, TIncompleteZipMode& IncompleteMode)>;
// Disk NextDisk (numbered from 1) of a multi-disk set is needed: FName comes
// in as the current archive name; set it to the disk's file, or clear it to
// give up (EUserCanceled). Removable disks are asked again until the label
// matches.
using TGetNextDisk = std::function<void(TUnZip& sender, int NextDisk, std::string& FName)>;

class TUnZip final : private UnzipHost {
 public:
  TUnZip();
  ~TUnZip() override;
  TUnZip(const TUnZip&) = delete;
  TUnZip& operator=(const TUnZip&) = delete;

  // After loading from a form: ThisVersion is 217 again and the default
  // next-disk handler is installed when none is.
  void Loaded();

  // --- design-time properties
  int ThisVersion() const { return 217; }
  void SetThisVersion(int) {}
  const std::string& ZipName() const { return zip_name_; }
  // A different name (letters' case ignored) drops the directory read so far.
  // A name ending in "?" asks with the file-open dialog (Cancel raises
  // EUserCanceled "User canceled setting zip file name.").
  void SetZipName(const std::string& name);
  const std::string& DestDir() const { return dest_dir_; }
  // Stored without one trailing "\". "?" asks with the folder dialog (Cancel
  // raises EUserCanceled "User canceled Set Desination Directory").
  void SetDestDir(const std::string& dir);
  const std::string& RootDir() const { return root_dir_; }
  void SetRootDir(const std::string& dir);  // kept with a trailing "\"
  TZipSortMode SortMode = TZipSortMode::ByNone;  // takes effect at the next directory read
  bool RecreateDirs = false;
  TUZOverwriteMode OverwriteMode = TUZOverwriteMode::Prompt;
  std::vector<std::string> FilesList;  // wildcard masks that select entries
  bool DoAll = false;
  TIncompleteZipMode IncompleteZipMode = TIncompleteZipMode::izAssumeMulti;
  bool KeepZipOpen = false;
  bool DoProcessMessages = true;
  bool RetainAttributes = true;
  // An entry whose file or folder cannot be created (a file of the same name
  // in another letter case in the way, no rights, ...) is skipped with
  // srFileOpenError, LastFailure saying why, and the run goes on. Off, the
  // stream's exception ends the run: an installation must not go on with a
  // file missing.
  bool SkipUncreatableFiles = false;
  // Decode and check every selected entry but write nothing: no folders, no
  // files, no overwrite questions (a test of the archive).
  bool TestOnly = false;
  // The host's OnStartUnZip, OnFileWritten and OnEndUnZip never remove or
  // replace a folder below the destination (they may add files and folders):
  // the folder of the entry before, once found free of links, is not walked
  // again after them. Off, every such handler counts as a possible change of
  // the disk.
  bool HandlersKeepFolders = false;
  // The host made DestDir for this run, and only this component writes below
  // it while it runs (the installation's work folder): a file's own name is
  // looked at only when its exclusive creation finds something in the way
  // (an archive holding a name twice), not before every entry. Whatever is
  // met then is handled as the look would have handled it. Folders are
  // walked for links as ever.
  bool FreshDestination = false;

  // --- events
  TStartUnzipInfo OnStartUnZipInfo;
  TFilePercentDone OnFilePercentDone;
  TTotalPercentDone OnTotalPercentDone;
  TStartUnZipEvent OnStartUnZip;
  TFileWrittenEvent OnFileWritten;
  TEndUnZipEvent OnEndUnZip;
  TPromptForOverwrite OnPromptForOverwrite;
  TSkippingFile OnSkippingFile;
  TBadPassword OnBadPassword;
  TBadCRC OnBadCRC;
  TIncompleteZip OnInCompleteZip;
  TGetNextDisk OnGetNextDisk;

  // --- run-time members
  std::string Password;
  bool VerifyDiskLabels() const { return verify_disk_labels_; }
  void SetVerifyDiskLabels(bool value) { verify_disk_labels_ = value; }
  TVolumeMode VolumeMode() const { return volume_mode_; }
  void SetVolumeMode(TVolumeMode mode) { volume_mode_ = mode; }

  // Extracts the selected entries; returns the count of entries written with a
  // good CRC, folder entries (with RecreateDirs) and entries a handler skipped.
  // Returns 0 at once when DestDir is "?".
  int ExtractFiles();

  int EntryCount() const;
  // The entry at `index` of the sorted view; EListError "Index %d is out of
  // range" outside 0 .. EntryCount - 1.
  const TZipHeaderInfo& Entry(int index) const;
  std::string EntryName(int index) const;
  std::string EntryPath(int index) const;
  // Comments are read from the archive on first use, through a stream of
  // their own (an extraction in progress is never disturbed).
  std::string EntryComment(int index);
  std::string ArchiveComment();
  const TEndCentral& EndRecord() const { return end_record_; }
  bool DirectoryRebuilt() const { return directory_rebuilt_; }
  int CurrentDisk() const { return current_disk_; }
  int64_t ArchiveDate() const { return archive_date_; }

  // Rebuilds the sorted view in `mode` and records the mode.
  void ApplySortMode(TZipSortMode mode);

  // Opens the archive (read, others may not write) and reads its directory
  // when there is none or the file's time changed.
  void OpenArchive();
  void CloseArchive();  // unless KeepZipOpen
  // Closes the archive, drops the directory and clears ZipName.
  void ResetArchive();
  // Opens disk `n` (numbered from 1) of a multi-disk set and returns its
  // stream. Raises EUserCanceled "User canceled loading new disk." when the
  // handler gives no name or a numbered file does not exist, and
  // EFatalUnzipError for a disk beyond the set.
  TStream* NextDisk(int n);
  // The label check of a removable disk (always true for numbered files).
  bool LabelMatches(int n) const;
  // The default OnGetNextDisk: asks for the disk on removable media; for
  // numbered files names the disk's file (data.z01 ... or data.001 ...; the
  // last disk keeps the archive's own name).
  void DefaultNextDiskHandler(TUnZip& sender, int next_disk, std::string& fname);

  // Why the last entry was refused or failed beyond what the events say
  // ("unsafe path", "unknown compression method 99", ...); empty when none.
  const std::string& LastFailure() const { return last_failure_; }

 private:
  // Directory.
  void ReadDirectory();
  void ReadDirectoryRecords();  // ReadDirectory without the reset on failure
  bool ScanLocalHeaders();
  void FreeLists();
  TSortedZip* NewEntryList();
  void ReadComment(std::unique_ptr<std::string>& text, uint32_t pos, uint16_t length, bool skip_header);
  std::string BaseZipName() const;

  // Extraction.
  void ExtractEntry(UnzipWork& w, int file_index);
  void CopyStored(UnzipWork& w);
  uint8_t DecryptHeader(UnzipWork& w, const std::string& password);
  int32_t ReadInput(UnzipWork& w, uint8_t* dest, int32_t n);
  void SkipEntry(UnzipWork& w, TSkipReason reason, int file_index);
  bool ComposeEntryDir(std::string& entry_dir) const;
  std::string DestBase() const;
  // Why `path` (a file, or a folder ending in "\") below the destination
  // could not be created, for LastFailure.
  std::string CreateFailure(const std::string& path, platform::FileError error) const;

  // UnzipHost
  uint16_t ReadInputChunk(UnzipWork& w) override;
  void WriteOutput(UnzipWork& w) override;
  void ReportOutOfMemory() override;

  std::string zip_name_;
  std::string base_zip_name_;  // the name the set was opened with (its last disk)
  std::string dest_dir_;
  std::string root_dir_;
  bool verify_disk_labels_ = true;
  TVolumeMode volume_mode_ = TVolumeMode::None;

  TZipHeaderInfo work_header_;
  std::unique_ptr<TLFNFileStream> archive_stream_;
  TEndCentral end_record_;
  std::unique_ptr<TSortedZip> entry_list_;
  std::unique_ptr<TSortedZip> sorted_view_owned_;  // set when the view is separate
  TSortedZip* sorted_view_ = nullptr;
  int64_t archive_date_ = 0;
  bool directory_rebuilt_ = false;
  int current_disk_ = 0;
  uint8_t local_header_[30] = {};
  ZipKeys keys_;
  uint32_t running_crc_ = 0xFFFFFFFF;
  int64_t total_bytes_ = 0;
  int64_t total_done_ = 0;
  uint32_t entry_written_ = 0;  // bytes of the current entry written so far
  std::string output_name_;     // the file being written (for messages)
  std::string last_failure_;
  std::string known_dir_;  // a folder known to exist (the last entry's)
  // Before a host's handler runs: unless HandlersKeepFolders, the handler may
  // change the disk, and no folder stays known.
  void BeforeHandler() {
    if (!HandlersKeepFolders) known_dir_.clear();
  }
};

// Percentage of a run: done * 100 / total rounded (halves to even), capped at
// 100; 0 when total is 0 or below.
int TotalPercent(int64_t done, int64_t total);

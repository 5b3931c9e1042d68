// The files: the bounded line reader, the files' names and the element file's lookup,
// the temporaries, a file told by its identity, the lock, the model of a run's files,
// a file replaced whole, and the one path that replaces a run's files together. Every
// system call they make goes through the seam (file_seam.h).
#pragma once

#include "common/console.h"
#include "common/process.h"

#include <cerrno>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// The one bounded line reader: a text file read in pieces of at most one buffer, so that
// neither a long line nor a long file is ever held whole. A line ends at LF, a CR right
// before it belonging to the line end; the text ends at the end of the file, or at an
// end-of-file mark when the reader is given one.
struct LineReader {
  int fd = -1;
  int endMark = -1;     // a character 0 to 255 that ends the text, or -1
  int error = 0;        // the first failure, an errno value; the reader then gives no more
  bool done = false;    // the text's end has been reached
  bool atMark = false;  // it ended at the mark, which is at `start`
  bool inLine = false;  // a piece of the current line has been given
  bool inText = false;  // the text is the buffer's, given by OpenTextReader; no file
  size_t start = 0, end = 0;
  struct stat status {};  // the file as OpenRegularFile found it open
  char buffer[65536];

  LineReader() = default;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader();
};

// How a piece leaves its line: more of it follows, it ended at LF (with or without a CR),
// or the text ended behind it (the end of the file, a lone CR there, or the mark).
enum class LineEnd { none, newline, endOfText };

// Opens path for reading: 0 or the errno value.
int OpenLineReader(LineReader& reader, const std::string& path, int endMark = -1);

// Reads `text`, held in the reader's buffer, as if it were a file's: no system call is
// made. 0, or EFBIG when the text is longer than the buffer.
int OpenTextReader(LineReader& reader, std::string_view text);

// Opens path for reading only when it is a regular file. The open does not wait: a named
// pipe would block until some writer came. `kind` is the file's type (S_IFMT bits) when it
// is there but no regular file, the reader then closed and the result EISDIR for a
// directory, EINVAL for any other kind.
int OpenRegularFile(LineReader& reader, const std::string& path, mode_t& kind);

// The next piece of the current line, without its line end. False when no line is left
// (or reader.error is set).
bool NextLinePiece(LineReader& reader, std::string_view& piece, LineEnd& end);

// After the text ended at the mark: the bytes from the mark to the end of the file, in
// pieces, as they stand. False when none are left.
bool NextRawPiece(LineReader& reader, std::string_view& piece);

// One whole line, keeping at most `keep` characters. When the line is longer, `cut` is set
// and the reader stops right there: the rest is never read.
struct BoundedLine {
  std::string text;
  LineEnd end = LineEnd::none;
  bool cut = false;
};
bool NextBoundedLine(LineReader& reader, BoundedLine& line, size_t keep);

// Closes the file; 0 or the errno value of the first failure of the whole read.
int CloseLineReader(LineReader& reader);

// The names of the system's files, each made in one place, the one way to join a folder
// and a name, and the one listing of a folder's names.
inline constexpr std::string_view watchListName = "WATCH.DAT";
inline constexpr std::string_view headerFileName = "VELTA.OUT";
inline constexpr std::string_view rowsFileSuffix = "VELTA.TMP";
inline constexpr std::string_view elementFileSuffix = ".DAT";

// The longest file name the system accepts (NAME_MAX on the file systems it runs on).
inline constexpr size_t longestFileName = 255;
// The longest designator a file can be named after: VELTA's rows file, the designator and
// "VELTA.TMP", must still be a file name.
inline constexpr size_t designatorFileLength = longestFileName - rowsFileSuffix.size();

// <designator>.DAT.
std::string ElementFileName(std::string_view designator);
// <designator>VELTA.TMP.
std::string RowsFileName(std::string_view designator);

// name inside folder. A name that starts with "/" stands as it is, and so does any name in
// the folder "." or "": the current directory is never written out.
std::string InFolder(std::string_view folder, std::string_view name);
// The folder a path lies in: "." for a bare name, "/" for a name at the root.
std::string FolderOf(std::string_view path);
// The last part of a path: what follows its last "/".
std::string_view BaseName(std::string_view path);

// The one listing of a folder: the names in it, "." and ".." left out, read in one pass
// through the seam a buffer at a time, so that no folder is ever held whole. A folder named
// by its path is opened for its listing alone (ListFolder) and closed with it; one open
// already (a lock's descriptor, not read before) is listed there when `fd` is set to it, and
// stays open.
struct FolderListing {
  int fd = -1;
  bool opened = false;  // opened by ListFolder, closed with the listing
  int error = 0;        // the errno value that ended the listing before its end
  size_t at = 0, size = 0;
  alignas(8) char buffer[32768];

  FolderListing() = default;
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;
  ~FolderListing();
};

// Opens `folder` for its listing: 0 or the errno value.
int ListFolder(FolderListing& listing, const std::string& folder);
// The next name of the folder. False at its end, and when the listing fails (`error` set);
// not to be asked again after that.
bool NextFolderName(FolderListing& listing, std::string_view& name);

// Finding the element file VELTA is started for. It is written under the capitalised
// designator and asked for as typed; on a file system that keeps letter case apart the one
// regular file whose name matches when letter case is ignored is read, and with several
// none is guessed.
enum class Lookup { opened, missing, notRegular, ambiguous, unreadable };

struct FoundFile {
  Lookup lookup = Lookup::missing;
  std::string name;  // the name as tried, or the one found in another letter case
  int error = 0;     // why it could not be read (unreadable)
  mode_t kind = 0;   // its type, S_IFMT bits (notRegular)
};

// Opens `name` in `folder` for reading into `reader` (opened: the reader is open), or says
// why not. A folder of the name is passed over for a file that matches in another letter
// case, and is told as no regular file when none does.
FoundFile OpenIgnoringCase(LineReader& reader, const std::string& folder, const std::string& name);

// "a named pipe", "a socket", "a folder", ...: what a file that is no regular file is.
const char* FileKindText(mode_t kind);

// The temporaries' names, made so that no person would name a file so and a clean-up can
// tell them from every other file: the kind, the name of the file the temporary replaces,
// the tag ".tmp-", the creating run's process id, "-" and six letters or digits, as
// ".nodefit-WATCH.DAT.tmp-4242-Ab12cd"; the second name a commit keeps for an old file adds
// "~". A target's name too long for a file name with all that is cut, never in a character.
inline constexpr std::string_view veltaTemporaries = ".velta-";
inline constexpr std::string_view nodefitTemporaries = ".nodefit-";
inline constexpr std::string_view temporaryTag = ".tmp-";
inline constexpr size_t temporarySuffixLength = 6;

// A fresh name of the kind for a temporary that replaces the file named `target` (its name
// alone, no folder), different for every call of this process and unlikely to meet another
// process's.
std::string TemporaryName(std::string_view kind, std::string_view target);
// The second name beside a temporary, its path with "~" added, under which a commit keeps
// the old file (or a run tries whether a hard link can be made there).
std::string SecondNameOf(std::string_view temporary);
// The process id in a name TemporaryName makes of that kind, with or without the "~"; 0 for
// every other name, so that it tells exactly those names from all others.
pid_t TemporaryMaker(std::string_view name, std::string_view kind);

// The temporaries that exist right now, kept where a signal handler can reach them without
// allocating, so that an ending signal removes them before the process ends.
// A temporary just made, and one renamed into place or removed. A path of PATH_MAX or more
// is not noted; no temporary has one.
void NoteTemporary(const std::string& path);
void ForgetTemporary(const std::string& path);

// Removes every noted temporary. Async-signal-safe: the ending-signal handler calls it, and
// its unlink is the one file call made outside the seam, which a handler cannot enter.
void RemoveNotedTemporaries();

// The clean-up of the temporaries a killed run left behind.
// Removes the regular files of the folder open at folderFd (its lock's descriptor, not read
// before; `folder` its path) whose names are temporaries of that kind (files.h) made by a
// process that is gone; a file so named whose process still exists, a symbolic link, a
// folder or any other file so named stays. Only while holding the folder's lock, so that no
// live one is touched. A folder that cannot be listed is passed over, one listed in part
// cleaned as far as it was listed; the next run tries again.
void RemoveStaleTemporaries(int folderFd, const std::string& folder, std::string_view kind);

// Nothing there, or a path through something that is no folder: the file is not there.
inline bool NotThere(int error) { return error == ENOENT || error == ENOTDIR; }

// The one way a file or folder is told, by its device and inode, and whether a file has
// names besides the one a run replaces it by: a replacement must never part a file from its
// other names (hard links), which would keep the old content while the name replaced gets
// the new.
// One file or folder, whatever the paths' text that named the two statuses: the same device
// and inode numbers. A folder named by two paths is one folder to lock, to list and to sync.
bool SameInode(const struct stat& one, const struct stat& other);

// How many names the regular file at `file` (links followed, `status` its own) has besides
// that one. A second name that a killed run's commit left beside it (files.h) is not
// counted: the next run of its kind removes it.
nlink_t OtherNames(const std::string& file, const struct stat& status);

// The exclusive lock of the folders a run replaces files in, held for the whole of its
// write phase: from before the first temporary is made to after the last rename. Both
// programs take it, so one run's files never mix with another's, and a clean-up under it
// never meets a live temporary.
// What a run that finds the lock taken tells the operator before it waits; the holder may
// be either program.
inline constexpr std::string_view lockWaitLine =
    "Another run is updating these files; waiting for it to finish.\n";

// A folder of the run's replaced files, recorded once however many files it holds: its path
// as first named, its identity (device and inode), and its descriptor once opened for the
// lock, -1 before; closing the descriptor releases the lock.
struct RunFolder {
  std::string path;
  struct stat id {};
  int fd = -1;
};

// The folders, each once, and their descriptors' owner: it closes them.
struct FolderLocks {
  std::vector<RunFolder> folders;

  FolderLocks() = default;
  FolderLocks(FolderLocks&& other) noexcept;
  FolderLocks& operator=(FolderLocks&& other) noexcept;
  ~FolderLocks();
};

// Opens each folder, then puts them in the order of their device and inode numbers, locking
// none: the run's files checked hold them so, and their lock takes them as they are. With
// several, each descriptor must lead to the folder recorded (ESTALE otherwise: it was moved
// meanwhile), so that no folder is opened twice. 0 or an errno value; on a failure none is
// open.
int OpenFolders(FolderLocks& locks);

// Locks each folder (a folder named twice, or by two paths, is one record, CheckRunFiles),
// always in the order of their device and inode numbers, so that two runs never wait for
// each other forever. With wait false it takes none unless it can take all at once:
// EWOULDBLOCK when another process holds one, the folders then kept open for the wait.
// Folders opened already (OpenFolders) are not opened again. Returns 0 or an errno value; on
// a failure none is held.
int LockFolders(FolderLocks& locks, bool wait);
// Closes every descriptor, which gives up the locks; the records stay.
void UnlockFolders(FolderLocks& locks);

// What a replaced file carries besides its content and owner: its mode, set-ID bits
// included, its access control list (the extended attribute system.posix_acl_access) and
// its other extended attributes. The new file is given them after its last write, as a
// write by anyone but root clears the set-ID bits (and a write by anyone a file's
// capabilities).
//
// What this process may give a file it owns is kept: the mode, the access control list and
// the user.* attributes. The set-user-ID bit is kept only where the owner is, the
// set-group-ID bit only where the group is, so that a file given to its replacer never
// gains the replacer's rights. Every other attribute (security.*, trusted.*) only root may
// set. UnkeptAttributes says beforehand what a replacement cannot keep.
struct ExtendedAttribute {
  std::string name, value;
};

// The extended attributes of the file (links followed) that a replacement by this process
// keeps; a file system without them has none. 0 or an errno value.
int ReadExtendedAttributes(const std::string& file, std::vector<ExtendedAttribute>& kept);

// Gives the new file, open at fd, the old file's extended attributes and then its mode:
// the set-user-ID bit only when the new file has the old owner (ownerKept), the
// set-group-ID bit only when it has the old group (groupKept). After the last write. 0 or an
// errno value.
int KeepAttributes(int fd, unsigned mode, bool ownerKept, bool groupKept,
                   const std::vector<ExtendedAttribute>& extended);

// What a replacement of the file, looked at already (`old` its status), by this process
// would not keep, one entry each, as "the set-user-ID bit", "the set-group-ID bit" or "the
// extended attribute security.capability"; empty when it keeps everything, when there is no
// such file (no regular file in `old`), or when its attributes cannot be listed (the
// replacement then says why). When `none` is given, it is set true where the file was found
// to have no extended attributes at all.
std::vector<std::string> UnkeptAttributes(const std::string& file, const struct stat& old,
                                          bool* none = nullptr);

// The files of a run, looked at once: every file it reads and every file it replaces, each
// with where it really lives (symbolic links followed), its folder, its identity, kind,
// owner and mode. Every refusal of a file comes from CheckRunFiles, made before the first
// answer that would be typed in vain and again under the lock, before anything is written
// there, so that whatever changed meanwhile is refused as at the start and nothing is
// replaced.
// A file as a path leads to it now, links followed.
struct FileLook {
  std::string file{};       // the path the links lead to
  bool there = false;       // `status` is the file's own
  bool appendOnly = false;  // append-only or immutable: no rename may replace it
  // Under the lock: the same file as at the first look, by the same path, its inode not
  // changed since (the change time, kept in nanoseconds, the same): its mode, owner, access
  // list and attributes are as they were then.
  bool unchanged = false;
  bool noAttributes = false;  // it had no extended attributes at that look (UnkeptText)
  struct stat status {};
  int error = 0;  // why the path cannot be followed or looked at; a missing file is none
  // For a file the run replaces: its folder's status, or why the folder cannot be looked at.
  struct stat folderStatus {};
  int folderError = 0;
};

// Why the file looked at cannot be read or replaced as a regular file: EISDIR for a folder,
// EINVAL for any other kind; 0 for a regular file or none there.
int NotRegularError(const FileLook& look);

// Follows the symbolic links of path (a chain of them, up to the system's own limit) and
// looks at the file they lead to, which may not exist yet.
FileLook LookAtFile(const std::string& path);

struct RunFile {
  std::string name{};         // as the operator knows it, for the messages
  std::string path{};         // as the run opens it
  bool replaced = false;      // the run replaces it; otherwise it only reads it
  bool report = false;        // a report: it never leads to an element file or a watch list
  bool putBack = false;       // renamed before another file of the run: its old file is kept by
                              // a second name (a hard link) until the last rename, to be put back
  FileLook look{};            // what CheckRunFiles found
  bool noSecondName = false;  // found by CheckRunFiles: no hard link can be made beside it
};

struct RunFiles {
  std::vector<RunFile> files;   // in the order their refusals are looked for
  size_t spareDescriptors = 0;  // what the write phase holds besides the folders' locks
                                // and the descriptors the caller holds while it checks
  std::string_view kind;        // the run's temporaries (files.h)
  // Where the replaced files live, each folder once, opened by the check for their lock and
  // kept open for it: under the lock each file's folder must still be one of these (moved
  // otherwise).
  FolderLocks folders;
};

// The file a run reads at path, and one it replaces.
RunFile ReadRunFile(const std::string& name, const std::string& path);
// A file the run has read already, known by the status its open found: the identity of
// the file read, links followed, is all the model needs of a file only read, so it is not
// looked at again.
RunFile ReadRunFile(const std::string& name, const struct stat& opened);
RunFile ReplacedRunFile(const std::string& name, const std::string& path, bool report = false);
// Standard input when it is a regular file: the answers are read from it, so it is never
// replaced. Its name is empty; it is looked at once, here.
void AddStandardInput(RunFiles& files);

// Why a file of the run cannot be what the run means it to be.
enum class FileRefusal {
  none,
  unreachable,       // the path cannot be followed or looked at: `error`
  sameFile,          // the file is `other`, another file of the run
  dataFile,          // a report that leads to an element file or a watch list, `detail`
  otherNames,        // it has other names (hard links): a rename would part it from them
  notRegular,        // no regular file: `error` EISDIR for a folder, else EINVAL
  appendOnly,        // append-only or immutable
  unwritable,        // the file may not be written: `error`
  folderUnwritable,  // no file can be made in its folder: `error`
  stickyFolder,      // a shared folder (sticky) where the file is `detail`'s
  folderUnlockable,  // a folder that cannot be opened for its lock: `error`
  moved,             // under the lock: its folder is no longer the one opened for the lock
};

struct Refusal {
  FileRefusal cause = FileRefusal::none;
  size_t file = 0;   // the refused file, an index of RunFiles::files
  size_t other = 0;  // for sameFile
  int error = 0;     // an errno value; EPERM for the causes permission cannot mend
  std::string detail;
};

// Looks at every file of the run, then refuses the first that cannot be replaced or read as
// the run means to, in the order of the files and, for each, of the causes above. Under the
// lock (`locked` the folders the check opened for it, each once, kept open in `folders`
// until the lock takes them) the folders are known to open, and are not probed again; a file
// whose folder is none of them is refused as moved. Before the lock, where a file to
// put back is there, a hard link is made beside it and removed at once, under a name of the
// run's temporaries (so that a killed run's is removed by the next): where none can be made,
// noSecondName says so; the file's look then takes the change time the link gave it. The
// runner's own file in a folder on a file system known to make hard links (fstatfs) needs no
// try. Whether the runner may write its own file is told by the file's mode, any other file's
// asked of the system. Under the lock a file unchanged since the first look
// (FileLook::unchanged) is not asked again whether it may be written.
Refusal CheckRunFiles(RunFiles& files, const FolderLocks* locked = nullptr);

// What the replacements would not keep of the old files (files.h), a line each
// (" WATCH.DAT will be replaced without the set-group-ID bit."), and where no hard link can
// be made what a failed later rename would leave (" No hard links can be made where F8.DAT
// lives: should WATCH.DAT then fail to be replaced, F8.DAT keeps its new content."), to be
// shown before any answer; empty when every file keeps all it carries.
// Notes each file found without extended attributes (noAttributes).
std::string UnkeptText(RunFiles& files);

// Replacement of files: the new content goes to a temporary beside the target, and the
// commit renames it into place. Until then the target keeps its old content, and a
// replacement that is aborted, or that goes out of scope uncommitted, removes its
// temporary. A symbolic link is followed: the link stays, and the file it names (created
// when missing) is replaced. A new file gets mode 0666 less the umask; an old file keeps
// its mode, access control list and extended attributes (files.h), and its owner
// and group where the process may give them (root); otherwise the new file belongs to
// whoever runs the program. What may be replaced at all (no file with other names, no file
// the run reads, ...) is CheckRunFiles's to say, before the first answer and again under the
// lock before the temporaries are begun.
//
// The flow: the run's files checked (files.h), LockFolders on their folders,
// BeginReplace, WriteReplace as often as needed, then CommitReplace of all of them together
// (or AbortReplace, or leaving scope); files.h holds that flow for both programs.
struct Replacement {
  // The file replaced as looked at (LookAtFile): its path, links followed, and where it is
  // there its mode, owner and group, which go to the new file. A commit keeps a second name
  // of it only where it is there.
  FileLook target{};
  std::string temp;  // the temporary's path; empty when there is none
  int fd = -1;
  bool ownerKept = false;  // the new file has the old owner, and the old group: set at begin
  bool groupKept = false;
  std::vector<ExtendedAttribute> extended;  // the old file's, given to the new one
  int error = 0;        // the first failure, an errno value; later steps do nothing
  std::string pending;  // written text not yet handed to the system

  Replacement() = default;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement();
};

// Makes the temporary, a fresh name of `kind` (files.h), in the folder of the file
// looked at (LookAtFile), which the caller holds locked and has checked (CheckRunFiles);
// a look that failed, or found no regular file, is refused with its error. 0 or an errno
// value.
int BeginReplace(Replacement& replace, const FileLook& target, std::string_view kind);
int WriteReplace(Replacement& replace, std::string_view text);

// How a commit treats the disk: durable syncs every temporary before its rename and the
// folders after the renames, so that a power loss leaves either the old or the new file.
enum class Durability { durable, renameOnly };

// A commit either replaced nothing (error set, the two flags false), replaced every target
// (error 0), or, with error set, says what it did replace.
struct CommitResult {
  int error = 0;                    // 0, or the errno value of the step that failed
  size_t failed = 0;                // which replacement that step belonged to, when error is set
  bool earlierReplaced = false;     // the files before `failed` keep their new content: no
                                    // second name could be kept to put them back by (no hard links)
  bool replacedNotDurable = false;  // every target holds its new content, but a folder's
                                    // sync failed: a power loss may still undo the renames
};

// Commits the replacements together, in the order given, in named passes: close the
// temporaries (flushed, synced when durable, each step checked); keep a second name for each
// old file but the last, which no later rename can fail after; rename in order; put back the
// old files (on a failure) or drop their second names; sync the folders when durable. The
// targets are the caller's to check first (CheckRunFiles, under the lock). The ending
// signals are held back from the second names to the end. A failure leaves every target as it was
// and removes every temporary, except where the file system could keep no second name: a target
// already renamed then keeps its new content, never losing what the rename put in place. A folder
// sync that fails after every rename is made undoes nothing: every target is new, and the result
// says so. The folders synced are those `locked` holds open (their locks' descriptors); for a
// caller holding no lock, the targets' folders as named, each once.
CommitResult CommitReplace(const std::vector<Replacement*>& replacements, Durability durability,
                           const FolderLocks& locked = {});

// Drops the temporary, leaving the target as it was. Safe to call at any time.
void AbortReplace(Replacement& replace);

// The one path by which a run replaces its files together, for both programs: the lock of
// the folders the files live in (saying so and waiting when another run holds it), the
// clean-up of what a killed run left there, the files checked again as at the start, a
// temporary for each file, the program's writing, the renames, the folders' sync. Nothing
// goes to the screen while the lock is held: the program shows its words before the lock is
// taken or after the write phase ends.
struct RunWrite {
  // The ending signals, from the first temporary to the end of the commit, and until the
  // temporaries are gone when the write phase stops early; first, so that it goes last.
  std::optional<HeldSignals> held;
  FolderLocks locks;              // the model's folders (RunFiles), taken from it for the lock
  std::deque<Replacement> files;  // one for each file of the model, begun for those replaced
};

// Where a write phase stopped, if it did.
enum class WriteStep { none, screen, lock, begin, refused, commit };
struct WriteStop {
  WriteStep step = WriteStep::none;
  int error = 0;          // an errno value
  size_t file = 0;        // the file of the model it stopped at
  Refusal refusal{};      // for refused
  CommitResult commit{};  // for commit
};

// Sends what the screen holds, then takes the lock, first without waiting: when another
// run holds it, `waitLine` is shown (ShowNow; a screen that fails stops here) before the
// wait. Then removes the stale temporaries of `kind`, checks the model again (CheckRunFiles
// under the lock: what changed since, a file swapped, linked, made a folder or a pipe, its
// folder moved, is refused) and begins a temporary for every file the model replaces where
// that look found it, with the mode and owner it found.
WriteStop BeginRunWrite(RunWrite& write, RunFiles& files, std::string_view kind, Console& console,
                        std::string_view waitLine);

// Commits the files given, in that order; the other temporaries are dropped. The folders
// are synced when durable.
WriteStop CommitRunWrite(RunWrite& write, const std::vector<size_t>& order, Durability durability);

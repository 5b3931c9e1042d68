// Text files: reading lines (CR LF, or LF alone), writing report files, and replacing files
// so that a failure part-way never leaves one torn or lost. Every system call that the
// replacement's promise rests on is made in text_file.cpp and nowhere else.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

// Test hook: the failAt-th file operation from now on (1 = the next one) fails with `error`.
// Operations are the opens, reads, writes, syncs, closes and renames made here. 0 disarms.
void ArmFileFault(long failAt, int error);
// True when no fault is armed any more: the armed one has been given.
bool FileFaultSprung();

// Reads a whole file into content; returns 0 or an errno value.
int ReadWholeFile(const std::string& path, std::string& content);

// Walks the lines of text held in memory. A line ends at LF; a CR right before the LF, or
// at the very end of the text, belongs to the line end. A last line without a line end
// still counts.
struct LineCursor {
  std::string_view rest;
};
bool NextLine(LineCursor& cursor, std::string_view& line);

// Reads one line from an open file, keeping at most `keep` characters of it and passing
// over the rest. Returns false at the end of the file. `cut` tells whether characters were
// dropped.
bool ReadLineCapped(std::FILE* file, std::string& line, size_t keep, bool& cut);

// A text file read line by line in pieces of at most one buffer, so that neither a long
// line nor a long file is ever held whole. Lines end as for LineCursor; the text ends at
// the end of the file or at `endMark` when that is a character (0 to 255).
struct LineReader {
  int fd = -1;
  int endMark = -1;
  int error = 0;       // the first failure, an errno value; the reader then gives no more
  bool done = false;   // the text's end has been reached
  bool inLine = false; // a piece of the current line has been given
  size_t start = 0, end = 0;
  char buffer[65536];

  LineReader() = default;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader();
};
int OpenLineReader(LineReader& reader, const std::string& path, int endMark = -1);
// The next piece of the current line, without its line end. False when no line is left
// (or reader.error is set). lineEnds tells whether the line is complete after this piece.
bool NextLinePiece(LineReader& reader, std::string_view& piece, bool& lineEnds);
// Closes the file; 0 or the errno value of the first failure of the whole read.
int CloseLineReader(LineReader& reader);

// 0 when path names a file that can be opened for reading, else the errno value why not.
int CheckReadable(const std::string& path);

// A file being written anew in place (an existing file of the same name is written over).
struct OutFile {
  std::FILE* file = nullptr;
  int error = 0;  // first error seen, an errno value
};
int CreateOutFile(OutFile& out, const std::string& path);
int OutWrite(OutFile& out, std::string_view text);
int CloseOutFile(OutFile& out);

// Replacement of a file: the new content goes to a temporary file beside the target, and
// the commit renames it into place. Until then the target keeps its old content, and a
// replacement that is aborted, or that goes out of scope uncommitted, removes its temporary.
// A symbolic link is followed: the link stays, and the file it names (created when missing)
// is replaced. A new file gets mode 0666 less the umask; an old file keeps its mode.
struct Replacement {
  std::string target;  // the file replaced, symbolic links followed
  std::string temp;    // the temporary's path; empty when there is none
  int fd = -1;
  unsigned mode = 0;   // the mode to give the new file; 0 for a new one (the umask decides)
  int error = 0;       // the first failure, an errno value; later steps do nothing
  std::string pending; // written text not yet handed to the system

  Replacement() = default;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement();
};

// 0 when target may be replaced, else the errno value that says why not: a directory or
// other non-regular file (EISDIR, EINVAL), an old file that may not be written (EACCES,
// EROFS), or a folder where no file can be made. Nothing is created.
int CheckReplace(const std::string& target);

// Makes the temporary, named tempPrefix and six random characters, in the target's folder.
int BeginReplace(Replacement& replace, const std::string& target, std::string_view tempPrefix);
int WriteReplace(Replacement& replace, std::string_view text);

// How a commit treats the disk: durable syncs every temporary before its rename and the
// folder after the renames, so that a power loss leaves either the old or the new file.
enum class Durability { durable, renameOnly };

// Commits the replacements together, in the order given: each temporary is flushed,
// synced when durable, and closed, each step checked; every old file's write access is
// tested; then each temporary is renamed into place and, when durable, the folders synced.
// The terminating signals are held back from the first rename to the end. A failure
// anywhere leaves every target as it was and removes every temporary: a rename that fails
// puts back the targets renamed before it (where the file system has hard links to keep
// their old files by). Returns 0 or an errno value.
int CommitReplace(std::initializer_list<Replacement*> replacements, Durability durability);

// Drops the temporary, leaving the target as it was. Safe to call at any time.
void AbortReplace(Replacement& replace);

// Makes every signal that ends a process by default remove the temporaries of replacements
// in hand before the process ends the way the signal does. Only signals still at their
// default action are taken: one that is ignored, or handled already, is left as it is.
void RemoveTemporariesOnSignals();

// Removes the folder's regular files whose names start with tempPrefix: the temporaries of
// a run that was killed. Only safe while no other run can be writing one.
void RemoveStaleTemporaries(const std::string& folder, std::string_view tempPrefix);

// An exclusive lock on a folder itself (not on a file a rename replaces), held until
// UnlockFolder or until the lock goes out of scope.
struct FolderLock {
  int fd = -1;

  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();
};
// Takes the lock if it is free: 0, EWOULDBLOCK when another process holds it, or an errno.
int TryLockFolder(FolderLock& lock, const std::string& folder);
// Waits until the lock is free and takes it: 0 or an errno value.
int WaitLockFolder(FolderLock& lock, const std::string& folder);
void UnlockFolder(FolderLock& lock);

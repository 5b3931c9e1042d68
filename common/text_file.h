// Text files: reading lines (CR LF, or LF alone), writing report files, and replacing a
// file durably so that a failure part-way never leaves it torn or lost.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Test seam: the failAt-th file operation from now on (1 = the next one) fails with `error`.
// Operations are opens, creates, writes, syncs, closes and renames. 0 disables the fault.
struct FileFaultPlan {
  long failAt = 0;
  int error = 0;
  long seen = 0;
};
extern FileFaultPlan fileFaults;
void ArmFileFault(long failAt, int error);
// Counts one file operation; returns the error it must fail with, or 0.
int FileFault();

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

// A file being written anew (an existing file of the same name is replaced at once).
struct OutFile {
  std::FILE* file = nullptr;
  int error = 0;  // first error seen, an errno value
};
int CreateOutFile(OutFile& out, const std::string& path);
int OutWrite(OutFile& out, std::string_view text);
int CloseOutFile(OutFile& out);

// Durable replacement: the new content goes to a temporary file in the target's directory;
// CommitReplace syncs it, gives it the old file's permissions, renames it over the target
// and syncs the directory. Until then the target keeps its old content.
struct ReplaceFile {
  std::string target;
  std::string temp;
  int fd = -1;
  unsigned mode = 0;
};
int BeginReplace(ReplaceFile& replace, const std::string& target);
int ReplaceWrite(ReplaceFile& replace, std::string_view text);
int CommitReplace(ReplaceFile& replace);
// Drops the temporary file, leaving the target as it was. Safe to call at any time.
void AbortReplace(ReplaceFile& replace);

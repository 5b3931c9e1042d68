/*
 * Builds the list of files a run touches and turns a refusal to write one of them into the message
 * that ends the run. ReportFiles makes the list, CheckReportFiles tests it early, and
 * WritePassReport uses the same list again under the lock. Both report refusals through
 * ReportRefusal, so the wording is the same at either moment. Positions in the list carry meaning:
 * they must follow the ReportFile enum.
 */
#include "predictor/report_targets.h"

#include "common/files.h"
#include "common/text.h"

#include <cerrno>
#include <cstring>
#include <strings.h>

namespace {
// What another file of the run is to it.
std::string WhatItIs(const RunFile& file, size_t index) {
  // Must come before the table lookup: standard input is added after the three named files, so its
  // index 3 would lie past the end of `what`.
  if (file.name.empty()) return "it is the file the answers are read from (standard input)";
  static const char* const what[] = {"the header file", "the rows file", "the element file"};
  return "it is " + ShownName(file.name) + ", " + what[index];
}

std::string Reason(const RunFiles& files, const Refusal& r) {
  switch (r.cause) {
    case FileRefusal::sameFile:
      return WhatItIs(files.files[r.other], r.other);
    case FileRefusal::dataFile:
      return "it is " + ShownName(r.detail) +
             (strcasecmp(r.detail.c_str(), std::string(watchListName).c_str()) == 0
                  ? ", the watch list"
                  : ", an element file");
    case FileRefusal::otherNames:
      return "it has other names (hard links), which a new report would leave with the old "
             "one; a symbolic link shares a file safely";
    case FileRefusal::appendOnly:
      return "it is append-only or immutable (chattr), so it cannot be replaced";
    case FileRefusal::stickyFolder:
      return "it belongs to " + ShownName(r.detail) +
             " in a shared folder (sticky), where only its owner may replace it";
    case FileRefusal::moved:
      return "it was moved or linked elsewhere while the station was asked";
    // Causes with no sentence of their own, such as unreachable for a report file, are told by the
    // system's error.
    default:
      return std::strerror(r.error);
  }
}
}  // namespace

RunFiles ReportFiles(const ReferenceElements& elements, const std::string& folder) {
  RunFiles files;
  const std::string header(headerFileName), rows = RowsFileName(elements.designator);
  // Pushed in ReportFile order, since headerFile, rowsFile and elementFile index this list here
  // and in WritePassReport.
  files.files.push_back(ReplacedRunFile(header, InFolder(folder, header), true));
  files.files.push_back(ReplacedRunFile(rows, InFolder(folder, rows), true));
  files.files.push_back(ReadRunFile(elements.fileName, elements.fileStatus));
  AddStandardInput(files);
  files.files[rowsFile].putBack = true;  // renamed first
  files.kind = veltaTemporaries;
  return files;
}

ProgramStop CannotWrite(const std::string& name, int error) {
  // A folder is told as such; any other file that is no regular file by what it is not.
  std::string why = error == EINVAL ? "not a regular file" : std::strerror(error);
  return {1, CannotText("write", name, why)};
}

ProgramStop ReportRefusal(const RunFiles& files, const Refusal& refusal) {
  // A file the run does not replace is no write target itself, so the message names the header
  // file and gives the other as the obstacle.
  if (refusal.cause == FileRefusal::unreachable && !files.files[refusal.file].replaced)
    return {1, CannotText("write", files.files[headerFile].name,
                          "cannot tell it from " + ShownName(files.files[refusal.file].name) +
                              ": " + std::strerror(refusal.error))};
  if (refusal.cause == FileRefusal::folderUnlockable)
    return {1, CannotText("lock the folder of", files.files[headerFile].name,
                          std::strerror(refusal.error))};
  // Taken before Reason so that EINVAL reads "not a regular file" instead of the system's text.
  if (refusal.cause == FileRefusal::notRegular)
    return CannotWrite(files.files[refusal.file].name, refusal.error);
  return {1, CannotText("write", files.files[refusal.file].name, Reason(files, refusal))};
}

void CheckReportFiles(RunFiles& files) {
  Refusal refusal = CheckRunFiles(files);
  if (refusal.cause != FileRefusal::none) throw ReportRefusal(files, refusal);
}

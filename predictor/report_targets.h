// The files of a VELTA run and its refusals of them: a report name never leads to the element
// file it read, to standard input, to the other report (a symbolic link followed, a missing
// file reached twice), to any element file or watch list (a name ending in .DAT), or to a
// file with other names (hard links), which would keep the old report.
#pragma once

#include "common/files.h"
#include "common/process.h"
#include "predictor/velta.h"

#include <string>

// The model's files, in this order.
enum ReportFile : size_t { headerFile, rowsFile, elementFile };

// The header file and the rows file, the element file read, and standard input when it is a
// file.
RunFiles ReportFiles(const ReferenceElements& elements, const std::string& folder);

// The stop (status 1) for a file that cannot be written for the system's error.
ProgramStop CannotWrite(const std::string& name, int error);

// The stop (status 1) for a refusal, naming the report file and what it is.
ProgramStop ReportRefusal(const RunFiles& files, const Refusal& refusal);

// Checks the files (CheckRunFiles) before the station is asked; a refusal stops the run.
void CheckReportFiles(RunFiles& files);

#include "derivation/runtime_error.h"

#include "common/stop.h"

#include <cerrno>
#include <cstdio>

std::string RuntimeErrorText(int code, const std::string& place) {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", code);
  return "Runtime error " + std::string(number) + " at " + place + ".\n";
}

void RuntimeError(int code, const std::string& place) {
  throw ProgramStop{code, RuntimeErrorText(code, place)};
}

void ExplainedRuntimeError(int code, const std::string& explanation, const std::string& place) {
  throw ProgramStop{code, explanation + "\n" + RuntimeErrorText(code, place)};
}

int SystemErrorCode(int error) {
  if (error == ENOSPC) return diskFullCode;
  // An operation that failed without saying why still ends the run as an I/O error.
  return error > 0 ? error : EIO;
}

void FileError(int error, const std::string& place) { RuntimeError(SystemErrorCode(error), place); }

void ExplainedFileError(int error, const std::string& explanation, const std::string& place) {
  int code = SystemErrorCode(error);
  throw ProgramStop{code, explanation + RuntimeErrorText(code, place)};
}

#include "predictor/report_targets.h"

#include "common/element_file.h"
#include "common/file_names.h"
#include "common/printable_text.h"
#include "common/same_file.h"
#include "common/stop.h"

#include <cerrno>
#include <cstring>

namespace {
struct Named {
  std::string name;  // as the operator knows it
  const char* what;  // what it is to this run
  FileIdentity identity;
};

ProgramStop CannotWrite(const std::string& report, const std::string& why) {
  return {1, CannotText("write", report, why)};
}

// A name that the system cannot follow to a file (a loop of links, a folder it may not
// search, a path too long) leads to no report: a report with one name is reached only by
// a path that can be followed. VELTA runs beside such a watch list as before.
bool LeadsNowhere(int error) { return error == ELOOP || error == EACCES || error == ENAMETOOLONG; }
}  // namespace

void CheckReportTargets(const ReferenceElements& elements, const std::string& folder) {
  Named reports[] = {{std::string(headerFileName), "the header file", {}},
                     {RowsFileName(elements.designator), "the rows file", {}}};
  Named read[] = {{elements.fileName, "the element file", {}},
                  {std::string(watchListName), "the watch list", {}}};
  for (Named& report : reports)
    if (int error = IdentifyTarget(InFolder(folder, report.name), report.identity))
      throw CannotWrite(report.name, std::strerror(error));
  for (Named& file : read)
    if (int error = IdentifyFile(InFolder(folder, file.name), file.identity);
        error && !LeadsNowhere(error))
      throw CannotWrite(reports[0].name, "cannot tell it from " + ShownName(file.name) + ": " +
                                             std::strerror(error));

  // The header file's name first, as everywhere in the report.
  for (const Named& report : reports) {
    for (const Named& file : read)
      if (SameFile(report.identity, file.identity))
        throw CannotWrite(report.name, "it is " + ShownName(file.name) + ", " + file.what);
    const Named& other = &report == &reports[0] ? reports[1] : reports[0];
    if (SameFile(report.identity, other.identity))
      throw CannotWrite(report.name, "it is " + ShownName(other.name) + ", " + other.what);
    const FileIdentity& id = report.identity;
    if (id.there && S_ISREG(id.status.st_mode) && OtherNames(id.file, id.status) > 0)
      throw CannotWrite(report.name, otherNamesReason);
  }
}

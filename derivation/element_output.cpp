#include "element_output.h"

#include "element_file.h"
#include "file_steps.h"
#include "runtime_error.h"

#include <cerrno>
#include <unistd.h>

std::string ElementFileName(const std::string& designator) { return designator + ".DAT"; }

// The report names the file; a designator may hold anything, so keep it fit to show.
static std::string Place(const std::string& designator) {
  return PrintableText(ElementFileName(designator));
}

int DesignatorFileError(const std::string& folder, const std::string& designator) {
  if (designator.empty()) return ENOENT;
  if (designator == "." || designator == "..") return EISDIR;
  if (designator.find_first_of(std::string("/\0", 2)) != std::string::npos) return EINVAL;
  long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = 255;
  if (ElementFileName(designator).size() > static_cast<size_t>(nameMax)) return ENAMETOOLONG;
  // The watch list is open for this very dialogue: its block must not be overwritten by
  // an element file.
  if (designator == "WATCH") return EBUSY;
  return 0;
}

void MakeElementFileReady(Replacement& elementFile, const std::string& folder,
                          const std::string& designator) {
  if (int error = DesignatorFileError(folder, designator)) FileError(error, Place(designator));
  StartReplace(elementFile, folder + "/" + ElementFileName(designator), Place(designator));
}

void WriteElementFile(Replacement& elementFile, const std::string& designator,
                      const ElementSet& elements) {
  for (const std::string& line : ElementFileLines(designator, elements))
    ReplaceLine(elementFile, line, Place(designator));
  FinishReplace(elementFile, Place(designator));
}

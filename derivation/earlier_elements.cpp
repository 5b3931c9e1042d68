#include "derivation/earlier_elements.h"

#include "common/file_seam.h"
#include "common/files.h"

std::optional<EarlierElements> ReadEarlierElements(const std::string& folder,
                                                   const std::string& designator) {
  // Only a check reads it: a file that cannot be read asks nothing, and loses nothing.
  BenignFileSteps benign;
  LineReader reader;
  mode_t kind = 0;
  if (OpenRegularFile(reader, InFolder(folder, ElementFileName(designator)), kind) != 0) return {};
  std::string fileDesignator;
  EarlierElements earlier;
  std::optional<long long> secondOrbit;
  ElementDamage damage = ReadElementFile(reader, fileDesignator, earlier.elements, secondOrbit);
  int closeError = CloseLineReader(reader);
  if (damage.line != 0 || damage.readError || closeError) return {};
  // Without a later orbit the file gives no spacing to scale its slack by.
  if (!secondOrbit || *secondOrbit <= earlier.elements.first.orbit) return {};
  earlier.secondOrbit = *secondOrbit;
  return earlier;
}

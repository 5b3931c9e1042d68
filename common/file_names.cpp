/*
 * Joins and splits paths as plain text, without asking the file system, and walks the names in a
 * folder. ListFolder must come first; NextFolderName then gives one name per call, refilling the
 * listing's buffer when it is used up, and the destructor closes the descriptor.
 */
#include "common/files.h"

#include "common/file_seam.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>

std::string ElementFileName(std::string_view designator) {
  return std::string(designator) + std::string(elementFileSuffix);
}

std::string RowsFileName(std::string_view designator) {
  return std::string(designator) + std::string(rowsFileSuffix);
}

std::string InFolder(std::string_view folder, std::string_view name) {
  if (name.starts_with('/') || folder.empty() || folder == ".") return std::string(name);
  std::string path(folder);
  // Both "data" and "data/" with "A.DAT" give "data/A.DAT".
  if (!path.ends_with('/')) path += '/';
  return path + std::string(name);
}

std::string FolderOf(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // For "/A.DAT" the part before the slash is empty, so the root is named outright.
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string_view BaseName(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

FolderListing::~FolderListing() {
  BenignFileSteps benign;  // the names are read: a failed close costs nothing
  if (opened && fd >= 0) SysClose(fd);
}

int ListFolder(FolderListing& listing, const std::string& folder) {
  listing.fd = SysOpen(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  listing.opened = true;
  return listing.error = listing.fd < 0 ? errno : 0;
}

bool NextFolderName(FolderListing& listing, std::string_view& name) {
  for (;;) {
    if (listing.at == listing.size) {
      // False means the end or a failure; listing.error tells which.
      if (listing.fd < 0 || listing.error) return false;
      ssize_t n = SysReadFolder(listing.fd, listing.buffer, sizeof listing.buffer);
      if (n <= 0) {
        if (n < 0) listing.error = errno;
        return false;
      }
      listing.at = 0;
      listing.size = static_cast<size_t>(n);
    }
    const auto* entry = reinterpret_cast<const struct dirent64*>(listing.buffer + listing.at);
    // Entries vary in length, so each one's own d_reclen leads to the next.
    listing.at += entry->d_reclen;
    // The name points into the listing's buffer, so a later refill overwrites it.
    name = entry->d_name;
    if (name != "." && name != "..") return true;
  }
}

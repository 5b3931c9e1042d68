// The names of the system's files, each made in one place, and the one way to join a
// folder and a name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

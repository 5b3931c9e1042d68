// The one blank trimmer: the blanks and tabs around a text, as a typed or read line has them.
#pragma once

#include <string_view>

std::string_view TrimBlanks(std::string_view text);

// Fixed-width number text for the report, element and watch-list files.
#pragma once

#include <string>
#include <string_view>

// Right-aligns text in a field of the given width; longer text is kept whole.
std::string PadLeft(std::string_view text, int width);

// Decimal text of a whole number, right-aligned in width.
std::string IntegerField(long long value, int width);

// Fixed-point text with the given number of decimals. Rounds half away from zero on the
// shortest decimal text that reads back as the same double, so 123.125 gives 123.13.
// A value below zero keeps its "-" even when it rounds to zero; zero has no sign.
std::string FixedText(double value, int decimals);

// FixedText right-aligned in width.
std::string FixedField(double value, int width, int decimals);

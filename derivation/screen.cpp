/*
 * Hands a non-zero ShowNow result to SystemError; zero returns normally.
 */
#include "derivation/screen.h"

#include "derivation/runtime_error.h"

void ShowOrStop(Console& console, std::string_view text) {
  if (int error = ShowNow(console, text)) SystemError(error, {Where::screen});
}

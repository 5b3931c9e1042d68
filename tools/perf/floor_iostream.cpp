// A floor that also sets up the standard streams, as both programs do, and writes nothing.
#include <iostream>

int main() {
  std::cout.flush();
  return 0;
}

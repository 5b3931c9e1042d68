// A floor that also loads the math library, as VELTA does: one cosine, then exit.
#include <cmath>

int main(int argc, char**) {
  volatile double angle = argc;
  return std::cos(angle) > 2 ? 1 : 0;
}

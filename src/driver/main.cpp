#include "driver/main.h"

#include <cstdio>

namespace Main {
int wrapMain(int, char **) {
  std::fputs("varnel: the driver is not built yet\n", stderr);
  return 2;
}
} // namespace Main

#pragma once

// While a file is converted, the ids the conversion gives out are counted in
// its ConvertedFile record.

#include "frontc/frontc.h"

namespace Frontc {

// Makes `converted` the numbering of this thread's conversion while it lives.
class Numbering {
public:
  explicit Numbering(ConvertedFile &converted);
  ~Numbering();
  Numbering(const Numbering &) = delete;
  Numbering &operator=(const Numbering &) = delete;

private:
  ConvertedFile *previous_;
};

} // namespace Frontc

#pragma once

// While a file is converted, the ids the conversion gives out are counted in
// its Converted record.

#include "frontc/frontc.h"

namespace Frontc {

// Makes `converted` the numbering of this thread's conversion while it lives.
class Numbering {
public:
  explicit Numbering(Converted &converted);
  ~Numbering();
  Numbering(const Numbering &) = delete;
  Numbering &operator=(const Numbering &) = delete;

private:
  Converted *previous_;
};

} // namespace Frontc

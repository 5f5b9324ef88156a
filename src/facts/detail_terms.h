#pragma once

// Numbers of the detail file that read back to the same value.

#include <string>

namespace Detail {

// A float that reads back as the same double: 0.30000000000000004,
// 1.0e300, 1.0Inf, -1.0Inf, 1.5NaN.
void appendExactFloat(std::string &out, double value);
// Whether the fact file's "%.12g" form of the value reads back as it.
bool printedExactly(double value);

} // namespace Detail

#include "cil/settings.h"

namespace cil {

std::string entryPointName = "main";
bool doCheck = false;

} // namespace cil

#pragma once

#include "frontc/clang_setup.h"

#include <string>

namespace Frontc {

// Writes every top-level declaration of the parsed file to `outputName` as C;
// with `withComments`, each is preceded by a comment naming its kind and
// where it comes from.
void writeParsedSyntax(ParsedUnit &unit, const std::string &outputName, bool withComments);

} // namespace Frontc

#pragma once

// The detail-file writer: Prolog facts about the records of a fact file
// (locations, types, layouts, values, the function and parent of each
// statement, what translation gave up), by the fact file's own ids. The
// relations are listed in detail_relations.h and described in docs/facts.md.

#include "facts/ast.h"
#include "facts/detail_model.h"

#include <cstdio>

namespace Detail {

// Writes the detail facts of `module`, gathered in `model` while it was
// translated. Write errors are left on the channel for its owner.
void write(std::FILE *out, const Ast::Module &module, const Model &model);

} // namespace Detail

#pragma once

// The detail-file writer: Prolog facts about the records of a fact file
// (locations, types, layouts, values, the function and parent of each
// statement, what translation gave up), by the fact file's own ids. The
// relations are described in docs/facts.md.

#include "cil/model.h"
#include "facts/ast.h"
#include "facts/detail_record.h"

#include <cstdio>

namespace Detail {

// Writes the detail facts of `module`, translated from `program` while
// `record` was kept. Write errors are left on the channel for its owner.
void write(std::FILE *out, const Ast::Module &module, const cil::File &program,
           const Record &record);

} // namespace Detail

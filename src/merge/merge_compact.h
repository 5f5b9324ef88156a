#pragma once

// The files of a project read the same headers: each converted file holds its
// own copy of every struct, typedef, enum and prototype they declare. Before a
// file goes to the merge, a declaration that an earlier file already made,
// identical and at the same place, is dropped and its uses take the earlier
// one; what remains of the file is copied into a fresh arena of its size and
// the file's own arena is freed. The merge then holds each header's
// declarations about once, and a file little more than its own code.
//
// What the merge makes of a file is the same with or without this: a dropped
// declaration would have joined the earlier one's class and never been its
// representative (an earlier or defined declaration is), so the merge would
// have dropped it too; the uses that name it are copied apart, as the merge's
// rewrite would have made them. Declarations a file makes differently (other
// flags, other macros) keep their own copy, and so does what names a struct
// the file defines otherwise. Structs of one name are taken for one another
// when they are defined alike or left undefined: the merge joins them too,
// unless a program defines one name in two ways and names it in declarations
// its files share. A file that declares a variable as an earlier file did and
// then otherwise is kept whole.

#include "cil/model.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Mergecil {

class SharedDeclarations {
public:
  SharedDeclarations();
  ~SharedDeclarations();
  SharedDeclarations(const SharedDeclarations &) = delete;
  SharedDeclarations &operator=(const SharedDeclarations &) = delete;

  // The file without what earlier files declared the same, in a fresh arena.
  // Files are taken in input order; the earlier ones' arenas must stay alive
  // (the merge keeps them).
  std::unique_ptr<cil::File> take(std::unique_ptr<cil::File> file);

  struct Impl;

private:
  std::unique_ptr<Impl> impl_;
};

} // namespace Mergecil

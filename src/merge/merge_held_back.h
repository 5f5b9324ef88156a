#pragma once

// A merge that takes files while later ones are still being parsed. What it
// reports, and its failure, are held back until finish(), so that they come
// after everything the parse of the later files reports, as when the merge
// starts after the last file; when the parse fails, they are never shown.

#include "cil/transcript.h"
#include "merge/mergecil.h"

#include <exception>
#include <memory>
#include <string>

namespace Mergecil {

class HeldBackMerge {
public:
  explicit HeldBackMerge(std::string newName, InOrder inOrder = {},
                         SecondDefinitions second = SecondDefinitions::KeepBoth)
      : merge_(std::move(newName), std::move(inOrder), second) {}

  // Leaves the reporter's state (location, errors) as the parse left it.
  void add(std::unique_ptr<cil::File> file);
  // Writes what the adds reported, then raises their failure or finishes.
  std::unique_ptr<cil::File> finish();

private:
  Merge merge_;
  Errormsg::Transcript held_;
  std::exception_ptr failure_;
  bool hadErrors_ = false;
};

} // namespace Mergecil

#pragma once

// Whole-program merging: several files into one program.

#include "cil/model.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Mergecil {

// Runs work(i) for every i below count, on several threads, and then(i) on
// the calling thread for each i in order, once work(i) is done. Work does
// not throw; when then throws, the work still running finishes first.
using InOrder = std::function<void(std::size_t count, const std::function<void(std::size_t)> &work,
                                   const std::function<void(std::size_t)> &then)>;

// What a second external definition of one function or variable means. Files
// named on the command line are merged as CIL merges them: an identical copy
// is dropped, a different one kept beside the first with a warning. Files of
// a build's database are one program only if the linker would take them
// together, and it refuses two definitions: they are an error.
enum class SecondDefinitions { KeepBoth, Refuse };

// Merges files into one file named `newName`, taking them one at a time in
// input order: the work that needs only the files so far is done as each
// comes, the rest once the last has come. The result keeps the inputs'
// arenas alive. With `inOrder`, the rest runs partly on several threads.
class Merge {
public:
  explicit Merge(std::string newName, InOrder inOrder = {},
                 SecondDefinitions second = SecondDefinitions::KeepBoth);
  ~Merge();
  Merge(const Merge &) = delete;
  Merge &operator=(const Merge &) = delete;

  void add(std::unique_ptr<cil::File> file);
  // Call once, after the last add.
  std::unique_ptr<cil::File> finish();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Merges the files, in input order, into one file named `newName`. The
// result keeps the inputs' arenas alive; the inputs are taken from `files`.
std::unique_ptr<cil::File> merge(std::vector<std::unique_ptr<cil::File>> &files,
                                 const std::string &newName);

} // namespace Mergecil

#pragma once

// The input files parsed and converted on several threads, handed on in
// input order as if they had been done one after the other.

#include "frontc/frontc.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Main {

// The number of cores this process may run on (at least 1).
unsigned availableCores();

// Runs `convert` on every name, on up to `jobs` threads, and `take` on each
// result on the calling thread in input order. Everything a file's
// conversion reports is written just before its `take`, so messages, logs
// and ids come out as with one thread. When a conversion fails, what it
// reported is written, the conversions still running finish unseen, and its
// failure is raised here.
void parseInParallel(const std::vector<std::string> &names, unsigned jobs,
                     const std::function<Frontc::ConvertedFile(const std::string &)> &convert,
                     const std::function<void(Frontc::ConvertedFile, const std::string &)> &take);

// Runs `work` on every index below `count`, on up to `jobs` threads (the
// calling thread among them), and `then` on each index on the calling thread
// in order, as soon as its work is done. `work` must not throw; when `then`
// throws, the work already started finishes and the rest is not started.
void runInOrder(std::size_t count, unsigned jobs, const std::function<void(std::size_t)> &work,
                const std::function<void(std::size_t)> &then);

} // namespace Main

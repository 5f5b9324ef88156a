#include "driver/parallel_parse.h"

#include "cil/errormsg.h"
#include "cil/transcript.h"
#include "driver/large_stack.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace Main {

namespace {

// Stands for "not set yet" in a worker's current location: a conversion that
// sets none leaves the reader's location as the file before left it.
const char unsetLocationName[] = "";
const cil::Location unsetLocation{-1, std::string_view(unsetLocationName, 0), -1};

bool isUnset(const cil::Location &loc) {
  return loc.file.data() == unsetLocationName;
}

// One file's conversion, as the worker left it.
struct Outcome {
  bool done = false;
  Errormsg::Transcript transcript;
  std::optional<Frontc::ConvertedFile> converted;
  std::exception_ptr failure;
  // The reporter's state at the end, for the thread that goes on.
  bool hadErrors = false;
  std::optional<cil::Location> lastLocation;
};

// Threads on large stacks, joined once their owner has told them to stop.
class ThreadGroup {
public:
  // Starts up to `count` threads running `body`, each with a stack of
  // `stack` bytes; returns how many started. `body` must outlive them.
  unsigned start(unsigned count, std::size_t stack, const std::function<void()> &body) {
    for (unsigned i = 0; i < count; ++i) {
      pthread_t thread;
      if (!startLargeStackThread(thread, body, stack)) break;
      threads_.push_back(thread);
    }
    return static_cast<unsigned>(threads_.size());
  }

  // Sets `stopping` under `lock`, then waits for every thread.
  void stopAndJoin(std::mutex &lock, bool &stopping) {
    {
      std::lock_guard<std::mutex> held(lock);
      stopping = true;
    }
    for (pthread_t thread : threads_)
      pthread_join(thread, nullptr);
  }

private:
  std::vector<pthread_t> threads_;
};

class Workers {
public:
  Workers(const std::vector<std::string> &names,
          const std::function<Frontc::ConvertedFile(const std::string &)> &convert)
      : names_(names), convert_(convert), outcomes_(names.size()) {}

  // Starts up to `count` threads; returns how many started.
  unsigned start(unsigned count) { return threads_.start(count, largeStackSize(count), work_); }

  // Lets no new conversion start and waits for the running ones.
  ~Workers() { threads_.stopAndJoin(lock_, stopping_); }

  Outcome wait(std::size_t index) {
    std::unique_lock<std::mutex> held(lock_);
    finished_.wait(held, [&] { return outcomes_[index].done; });
    return std::move(outcomes_[index]);
  }

private:
  void run() {
    for (;;) {
      std::size_t index;
      {
        std::lock_guard<std::mutex> held(lock_);
        if (stopping_ || next_ == names_.size()) return;
        index = next_++;
      }
      Outcome outcome = convertOne(names_[index]);
      {
        std::lock_guard<std::mutex> held(lock_);
        outcomes_[index] = std::move(outcome);
        outcomes_[index].done = true;
      }
      finished_.notify_all();
    }
  }

  Outcome convertOne(const std::string &name) {
    Outcome outcome;
    {
      Errormsg::Recording recording(outcome.transcript);
      cil::currentLoc = unsetLocation;
      try {
        outcome.converted = convert_(name);
      } catch (...) {
        outcome.failure = std::current_exception();
      }
    }
    outcome.hadErrors = Errormsg::hadErrors;
    if (!isUnset(cil::currentLoc)) outcome.lastLocation = cil::currentLoc;
    return outcome;
  }

  const std::vector<std::string> &names_;
  const std::function<Frontc::ConvertedFile(const std::string &)> &convert_;
  const std::function<void()> work_ = [this] { run(); };
  std::mutex lock_;
  std::condition_variable finished_;
  std::vector<Outcome> outcomes_;
  std::size_t next_ = 0;
  bool stopping_ = false;
  ThreadGroup threads_;
};

// Work on indices taken in order, by the threads started and by the thread
// that waits for them.
class InOrderWork {
public:
  InOrderWork(std::size_t count, const std::function<void(std::size_t)> &work)
      : work_(work), done_(count, false) {}

  void start(unsigned count) { threads_.start(count, largeStackSize(count + 1), run_); }

  // Lets no new work start and waits for the running work.
  ~InOrderWork() { threads_.stopAndJoin(lock_, stopping_); }

  // Returns once the work on `index` is done, doing work not yet taken
  // while it waits.
  void wait(std::size_t index) {
    std::unique_lock<std::mutex> held(lock_);
    while (!done_[index]) {
      if (next_ < done_.size()) {
        workOn(next_++, held);
        continue;
      }
      finished_.wait(held);
    }
  }

private:
  void run() {
    std::unique_lock<std::mutex> held(lock_);
    while (!stopping_ && next_ < done_.size())
      workOn(next_++, held);
  }

  void workOn(std::size_t index, std::unique_lock<std::mutex> &held) {
    held.unlock();
    work_(index);
    held.lock();
    done_[index] = true;
    finished_.notify_all();
  }

  const std::function<void(std::size_t)> &work_;
  const std::function<void()> run_ = [this] { run(); };
  std::mutex lock_;
  std::condition_variable finished_;
  std::vector<bool> done_;
  std::size_t next_ = 0;
  bool stopping_ = false;
  ThreadGroup threads_;
};

} // namespace

unsigned availableCores() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
    return static_cast<unsigned>(CPU_COUNT(&cores));
  return std::max(std::thread::hardware_concurrency(), 1u);
}

void parseInParallel(const std::vector<std::string> &names, unsigned jobs,
                     const std::function<Frontc::ConvertedFile(const std::string &)> &convert,
                     const std::function<void(Frontc::ConvertedFile, const std::string &)> &take) {
  unsigned threads = static_cast<unsigned>(std::min<std::size_t>(jobs, names.size()));
  std::optional<Workers> workers;
  if (threads > 1) {
    workers.emplace(names, convert);
    if (workers->start(threads) == 0) workers.reset();
  }
  if (!workers) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      take(convert(names[i]), names[i]);
    }
    return;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    Outcome outcome = workers->wait(i);
    outcome.transcript.replay();
    Errormsg::hadErrors = outcome.hadErrors;
    if (outcome.lastLocation) cil::currentLoc = *outcome.lastLocation;
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    take(std::move(*outcome.converted), names[i]);
  }
}

void runInOrder(std::size_t count, unsigned jobs, const std::function<void(std::size_t)> &work,
                const std::function<void(std::size_t)> &then) {
  InOrderWork pool(count, work);
  if (jobs > 1 && count > 1)
    pool.start(static_cast<unsigned>(std::min<std::size_t>(jobs, count) - 1));
  for (std::size_t i = 0; i < count; ++i) {
    pool.wait(i);
    then(i);
  }
}

} // namespace Main

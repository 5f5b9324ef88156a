#include "facts/ahead_writer.h"

#include "facts/print_ast.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace PrintAst {

namespace {

// Records handed over at once: few handovers, and the thread starts early.
constexpr std::size_t batchRecords = 4096;

// The records of one handover, oldest first.
struct Batch {
  std::vector<const Ast::Stmt *> stmts;
  std::vector<const Ast::Expr *> exprs;
  std::vector<const Ast::Var *> vars;
};

// The text of a group of clauses: one piece per batch, its clauses newest
// first, so that the pieces written from the last to the first give the
// group newest first, as the Module's lists read.
using Pieces = std::vector<std::string>;

template <class Record, class Append>
void addPiece(Pieces &pieces, const std::vector<const Record *> &records, Append append) {
  if (records.empty()) return;
  std::string text;
  for (auto it = records.rbegin(); it != records.rend(); ++it)
    append(text, **it);
  pieces.push_back(std::move(text));
}

void writePieces(std::FILE *out, const Pieces &pieces) {
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
    std::fwrite(it->data(), 1, it->size(), out);
}

// The records of `list` from the `taken`-th on, oldest first; all of them
// count as taken afterwards.
template <class Record>
void take(const Ast::RecordList<Record> &list, std::size_t &taken,
          std::vector<const Record *> &into) {
  auto all = list.oldestFirst();
  for (auto it = all.begin() + static_cast<std::ptrdiff_t>(taken); it != all.end(); ++it)
    into.push_back(&*it);
  taken = list.size();
}

} // namespace

struct AheadWriter::Shared {
  // The placing thread's.
  const Ast::Module *module = nullptr;
  std::size_t stmtsTaken = 0;
  std::size_t exprsTaken = 0;
  std::size_t varsTaken = 0;
  std::thread worker;

  // Between the two threads, under the lock.
  std::mutex lock;
  std::condition_variable wake;
  std::deque<Batch> waiting;
  bool closed = false;    // no more batches come
  bool abandoned = false; // what waits is not wanted

  // The worker's until it is joined.
  Pieces stmtText;
  Pieces exprText;
  Pieces varText;
  std::exception_ptr failure;

  std::size_t untaken(const Ast::Module &m) const {
    return m.stmts.size() - stmtsTaken + m.exprs.size() - exprsTaken + m.vars.size() - varsTaken;
  }

  void handOver(const Ast::Module &m) {
    Batch batch;
    take(m.stmts, stmtsTaken, batch.stmts);
    take(m.exprs, exprsTaken, batch.exprs);
    take(m.vars, varsTaken, batch.vars);
    {
      std::lock_guard<std::mutex> hold(lock);
      waiting.push_back(std::move(batch));
    }
    wake.notify_one();
  }

  void work() {
    for (;;) {
      Batch batch;
      {
        std::unique_lock<std::mutex> hold(lock);
        wake.wait(hold, [&] { return closed || !waiting.empty(); });
        if (abandoned || waiting.empty()) return;
        batch = std::move(waiting.front());
        waiting.pop_front();
      }
      try {
        addPiece(stmtText, batch.stmts, appendStmtClause);
        addPiece(exprText, batch.exprs, appendExprClause);
        addPiece(varText, batch.vars, appendVarClause);
      } catch (...) {
        failure = std::current_exception();
        return;
      }
    }
  }

  // Lets the worker finish what waits (or drop it) and waits for it to end.
  void stop(bool finishWaiting) {
    {
      std::lock_guard<std::mutex> hold(lock);
      closed = true;
      if (!finishWaiting) {
        abandoned = true;
        waiting.clear();
      }
    }
    wake.notify_one();
    if (worker.joinable()) worker.join();
  }
};

AheadWriter::AheadWriter() : shared_(std::make_unique<Shared>()) {
  try {
    shared_->worker = std::thread([shared = shared_.get()] { shared->work(); });
  } catch (const std::system_error &) {
    // No thread: dump writes everything.
  }
}

AheadWriter::~AheadWriter() {
  shared_->stop(false);
}

void AheadWriter::catchUp(const Ast::Module &module) {
  Shared &s = *shared_;
  if (!s.worker.joinable()) return;
  if (!s.module) s.module = &module;
  if (s.module == &module && s.untaken(module) >= batchRecords) s.handOver(module);
}

void AheadWriter::dump(std::FILE *out, const Ast::Module &module) {
  Shared &s = *shared_;
  if (!s.module) s.module = &module;
  if (!s.worker.joinable() || s.module != &module) {
    s.stop(false);
    dumpModule(out, module);
    return;
  }
  if (s.untaken(module) > 0) s.handOver(module);
  s.stop(true);
  if (s.failure) std::rethrow_exception(s.failure);

  std::string prog;
  appendProgClause(prog, module);
  std::fwrite(prog.data(), 1, prog.size(), out);
  std::fputc('\n', out);
  writeFunClauses(out, module);
  std::fputc('\n', out);
  writePieces(out, s.stmtText);
  std::fputc('\n', out);
  writePieces(out, s.exprText);
  std::fputc('\n', out);
  writePieces(out, s.varText);
}

} // namespace PrintAst

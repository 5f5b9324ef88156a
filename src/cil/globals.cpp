// Globals and files: iteration, the init function and its name, global
// variables and their ids.

#include "cil/cil.h"

namespace cil {

namespace {
// Numbers variables and composite types from process-wide counters, walks a file's globals, and
// makes global variables, functions and the file's init function. getGlobInit creates that
// function on first use and keeps it in the file, apart from the globals list, so iterGlobals
// visits it separately at the end.
int nextVID = 1;
int nextCompKey = 1;
} // namespace

int newVID() {
  return nextVID++;
}
int newCompKey() {
  return nextCompKey++;
}

Location get_globalLoc(const Global *g) {
  return g->kind == Global::GText ? locUnknown : g->loc;
}

void iterGlobals(File &file, const std::function<void(Global *)> &f) {
  // A copy: f may change the file's list (CIL iterates over an immutable one).
  const std::vector<Global *> globals = file.globals;
  for (Global *g : globals) {
    currentLoc = get_globalLoc(g);
    f(g);
  }
  // Tested after the loop, so an init function that f creates on the way is visited too. The GFun
  // wrapper is new on each walk and is not in file.globals; only changes made through its fundec
  // last.
  if (file.globinit) {
    Global *g = mkGlobal(*file.arena, Global::GFun, locUnknown);
    g->fundec = file.globinit;
    currentLoc = locUnknown;
    f(g);
  }
}
int newVIDs(int count) {
  // Reserves a run of ids: with nextVID at 5 and a count of 3 it returns 5 and the next id is 8.
  int first = nextVID;
  nextVID += count;
  return first;
}

std::string globInitName(std::string_view fileName) {
  std::size_t sep = fileName.find_last_of("/\\");
  std::string_view base = sep == std::string_view::npos ? fileName : fileName.substr(sep + 1);
  // Searched after the directory is cut, so a dot in a directory name cannot match.
  // "src/my-file.v1.c" becomes "my-file.v1" and then "__globinit_my_file_v1".
  std::size_t dot = base.rfind('.');
  if (dot != std::string_view::npos) base = base.substr(0, dot);
  std::string name = "__globinit_" + std::string(base);
  for (char &c : name)
    if (c == '-' || c == '.') c = '_';
  return name;
}

Varinfo *makeGlobalVar(Arena &a, std::string name, const Type *t) {
  Varinfo *v = a.make<Varinfo>();
  v->vname = std::move(name);
  v->vtype = t;
  v->vglob = true;
  // A new id each time: two calls with one name make two different variables.
  v->vid = newVID();
  v->vdecl = locUnknown;
  return v;
}

Fundec *emptyFunction(Arena &a, std::string name) {
  Fundec *f = a.make<Fundec>();
  f->svar =
      makeGlobalVar(a, std::move(name), mkFunType(a, voidType(), std::vector<Param>{}, false));
  f->sbody = mkBlock(a, {});
  return f;
}

Fundec *getGlobInit(File &file) {
  if (!file.globinit) file.globinit = emptyFunction(*file.arena, globInitName(file.fileName));
  return file.globinit;
}

Global *mkGlobal(Arena &a, Global::Kind kind, Location loc) {
  Global *g = a.make<Global>();
  g->kind = kind;
  g->loc = loc;
  return g;
}

} // namespace cil

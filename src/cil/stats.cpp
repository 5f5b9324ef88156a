// Timing statistics: a tree of named timers measuring user CPU time; a new node
// goes to the front of its parent's children.

#include "cil/errormsg.h"

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Stats {

namespace {

struct Node {
  std::string name;
  double time = 0.0;
  std::vector<std::unique_ptr<Node>> children; // newest first
};

Node &root() {
  static Node top{"TOTAL", 0.0, {}};
  return top;
}

// The running timers, innermost last; the root is always at the bottom.
std::vector<Node *> &running() {
  static std::vector<Node *> stack{&root()};
  return stack;
}

double userTime() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
}

void printNode(std::FILE *channel, const Node &node, int indent) {
  std::fprintf(channel, "%s%-20s          %6.3f s\n", std::string(indent, ' ').c_str(),
               node.name.c_str(), node.time);
  for (const auto &child : node.children)
    printNode(channel, *child, indent + 2);
}

} // namespace

void reset() {
  root().children.clear();
  root().time = 0.0;
  running().assign(1, &root());
}

void time(const std::string &name, const std::function<void()> &f) {
  Node *parent = running().back();
  Node *node = nullptr;
  for (const auto &child : parent->children)
    if (child->name == name) {
      node = child.get();
      break;
    }
  if (!node) {
    parent->children.insert(parent->children.begin(), std::make_unique<Node>(Node{name, 0.0, {}}));
    node = parent->children.front().get();
  }
  running().push_back(node);
  const double start = userTime();
  f(); // if f raises, the stack stays as it is (CIL does not restore it)
  node->time += userTime() - start;
  running().pop_back();
}

void print(std::FILE *channel, const std::string &header) {
  Node &top = root();
  top.time = 0.0;
  for (const auto &child : top.children)
    top.time += child->time;
  std::fputs(header.c_str(), channel);
  printNode(channel, top, 0);
  std::fflush(channel);
}

} // namespace Stats

/*
 * Renders the table of relations in two forms: the opening lines of a detail file and a Markdown
 * table. Both walk `relations` in its order, so a new entry there appears in both.
 */
#include "facts/detail_relations.h"

namespace Detail {

std::string header() {
  std::string out = "% Detail facts: load together with the fact file of the same run.\n"
                    ":- discontiguous";
  // Lines of at most 90 columns; the next ones are indented by three.
  std::size_t lineStart = out.find('\n') + 1;
  for (std::size_t i = 0; i < relations.size(); ++i) {
    const std::string item =
        std::string(relations[i].name) + '/' + std::to_string(relations[i].arity);
    // Counts the space before the item and the comma or full stop after it: "machine/3" after the
    // 16 characters of ":- discontiguous" makes 16 + 1 + 9 + 1 = 27.
    if (out.size() - lineStart + 1 + item.size() + 1 > 90) {
      out += "\n  ";
      // The line begins at the two spaces just added; the space put before the item makes the
      // third.
      lineStart = out.size() - 2;
    }
    out += ' ';
    out += item;
    out += i + 1 < relations.size() ? ',' : '.';
  }
  out += '\n';
  return out;
}

std::string docsTable() {
  std::string out = "| relation | meaning |\n|---|---|\n";
  for (const Relation &r : relations) {
    out += "| `";
    out += r.name;
    out += '(';
    out += r.arguments;
    out += ")` | ";
    out += r.meaning;
    out += " |\n";
  }
  return out;
}

} // namespace Detail

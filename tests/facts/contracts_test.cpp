// What the Prolog side and the docs say of the fact and detail files agrees
// with the C++ that writes them: the detail relations of
// facts/detail_relations.h, and the name prefixes of facts/fact_names.h.

#include "facts/detail_relations.h"
#include "facts/fact_names.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

using Relations = std::set<std::string>; // name/arity

std::string readSource(const std::string &relative) {
  std::ifstream in(std::string(VARNEL_SOURCE_DIR) + "/" + relative);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_FALSE(text.str().empty()) << relative;
  return text.str();
}

Relations table() {
  Relations all;
  for (const Detail::Relation &r : Detail::relations)
    all.insert(std::string(r.name) + "/" + std::to_string(r.arity));
  return all;
}

// Every Name/Arity in `text`.
Relations indicators(const std::string &text) {
  Relations found;
  static const std::regex indicator(R"(\b([a-z_]+)/([0-9]+)\b)");
  for (std::sregex_iterator m(text.begin(), text.end(), indicator), end; m != end; ++m)
    found.insert((*m)[1].str() + "/" + (*m)[2].str());
  return found;
}

// The text from `from` to the next `to`.
std::string between(const std::string &text, const std::string &from, const std::string &to) {
  const std::size_t start = text.find(from);
  EXPECT_NE(start, std::string::npos) << from;
  if (start == std::string::npos) return {};
  const std::size_t stop = text.find(to, start + from.size());
  return text.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
}

TEST(Contracts, DetailHeaderDeclaresEveryRelation) {
  const std::string header = Detail::header();
  EXPECT_EQ(indicators(between(header, ":- discontiguous", ".\n")), table());
  for (std::size_t at = 0, next; at < header.size(); at = next + 1) {
    next = header.find('\n', at);
    EXPECT_LE(next - at, 90u) << header.substr(at, next - at);
  }
}

TEST(Contracts, CheckerListsTheDetailRelations) {
  const std::string checker = readSource("tools/check_facts.pl");
  EXPECT_EQ(indicators(between(checker, ":- dynamic loc/4", ".\n")), table());
  // detail_clause/1's list of templates: name(_, ...) with one _ an argument.
  const std::string clauses = between(checker, "detail_clause(C) :-", "call(C)");
  Relations templates;
  static const std::regex pattern(R"(\b([a-z_]+)\(([_, ]*)\))");
  for (std::sregex_iterator m(clauses.begin(), clauses.end(), pattern), end; m != end; ++m) {
    const std::string args = (*m)[2].str();
    templates.insert((*m)[1].str() + "/" +
                     std::to_string(std::count(args.begin(), args.end(), '_')));
  }
  EXPECT_EQ(templates, table());
}

TEST(Contracts, LoaderDeclaresTheDetailRelations) {
  const std::string loader = readSource("prolog/varnel/load.pl");
  Relations declared;
  static const std::regex relation(R"(relation\(([a-z_]+)/([0-9]+)\))");
  for (std::sregex_iterator m(loader.begin(), loader.end(), relation), end; m != end; ++m)
    declared.insert((*m)[1].str() + "/" + (*m)[2].str());
  Relations expected = table();
  expected.insert({"prog/3", "func/5", "stmt/2", "expr/2", "var/2"}); // the fact file's
  EXPECT_EQ(declared, expected);
}

TEST(Contracts, DocsHoldTheRelationTable) {
  const std::string docs = readSource("docs/facts.md");
  EXPECT_NE(docs.find(Detail::docsTable()), std::string::npos) << Detail::docsTable();
}

// Every prefix the Prolog code takes off or puts on a name is one the
// translator makes, and the loader's vn_c_name/2 takes off those that stand
// before a C name.
TEST(Contracts, PrologKnowsTheFactNamePrefixes) {
  const std::set<std::string> known(Ast::factNamePrefixes.begin(), Ast::factNamePrefixes.end());
  static const std::regex concat(R"(atom_concat\(([a-z][a-z0-9]*_),)");
  std::set<std::string> used;
  for (const char *dir : {"prolog/varnel", "tools"})
    for (const auto &entry :
         std::filesystem::directory_iterator(std::string(VARNEL_SOURCE_DIR) + "/" + dir)) {
      if (entry.path().extension() != ".pl") continue;
      std::ifstream in(entry.path());
      std::ostringstream text;
      text << in.rdbuf();
      const std::string source = text.str();
      for (std::sregex_iterator m(source.begin(), source.end(), concat), end; m != end; ++m) {
        used.insert((*m)[1].str());
        EXPECT_TRUE(known.contains((*m)[1].str())) << entry.path() << ": " << (*m)[1].str();
      }
    }
  EXPECT_TRUE(used.contains(std::string(Ast::functionPrefix)));

  const std::string cName =
      between(readSource("prolog/varnel/load.pl"), "vn_c_name(Name, C) :-", ".\n");
  for (std::string_view prefix : {Ast::functionPrefix, Ast::globalPrefix})
    EXPECT_NE(cName.find("atom_concat(" + std::string(prefix) + ", C0, Name)"), std::string::npos)
        << prefix;
  EXPECT_EQ(Ast::functionVarName("f"), "fn_f");
  EXPECT_EQ(Ast::localVarName("main", "s"), "local_main_s");
}

} // namespace

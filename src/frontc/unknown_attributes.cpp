// GNU attributes that Clang does not know (GCC's `optimize`, ...): Clang
// drops them with a warning, whose place the parse records. They are read
// back from the source and belong, as known ones do, to the declared type
// when written before the declaration's name and to the name after it.

#include "frontc/clang_setup.h"
#include "frontc/converter.h"

#include <algorithm>
#include <cctype>

namespace Frontc {

namespace {

// The text of the attribute whose name starts at `p`: the name and, when
// given, its parenthesised arguments.
std::string_view attributeText(const char *p) {
  const char *q = p;
  while (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')
    ++q;
  const char *r = q;
  while (*r == ' ' || *r == '\t')
    ++r;
  if (*r != '(') return {p, static_cast<size_t>(q - p)};
  int depth = 0;
  char quote = 0;
  for (; *r; ++r) {
    if (quote) {
      if (*r == '\\' && r[1])
        ++r;
      else if (*r == quote)
        quote = 0;
    } else if (*r == '"' || *r == '\'') {
      quote = *r;
    } else if (*r == '(') {
      ++depth;
    } else if (*r == ')' && --depth == 0) {
      return {p, static_cast<size_t>(r + 1 - p)};
    }
  }
  return {};
}

} // namespace

void Converter::addUnknownAttributes(const clang::Decl *d, DeclAttrs &out) {
  const std::vector<clang::SourceLocation> &found = unit_.unknownAttributes;
  if (found.empty() || d->getBeginLoc().isInvalid()) return;
  auto before = [&](clang::SourceLocation a, clang::SourceLocation b) {
    return sm.isBeforeInTranslationUnit(a, b);
  };
  clang::SourceLocation begin = sm.getExpansionLoc(d->getBeginLoc());
  clang::SourceLocation name = sm.getExpansionLoc(d->getLocation());
  // The declaration ends where a body or an initialiser starts.
  clang::SourceLocation end = d->getEndLoc();
  if (const auto *fd = llvm::dyn_cast<clang::FunctionDecl>(d); fd && fd->getBody())
    end = fd->getBody()->getBeginLoc();
  else if (const auto *vd = llvm::dyn_cast<clang::VarDecl>(d); vd && vd->getInit())
    end = vd->getInit()->getBeginLoc();
  end = sm.getExpansionLoc(end);
  for (auto it = std::lower_bound(found.begin(), found.end(), begin, before);
       it != found.end() && before(*it, end); ++it) {
    bool invalid = false;
    const char *p = sm.getCharacterData(*it, &invalid);
    if (invalid || !p) continue;
    std::string_view text = attributeText(p);
    if (text.empty()) continue;
    std::optional<cil::Attribute> parsed = parseAttribute(arena, text);
    if (!parsed) continue;
    // An argument naming a macro would not mean the same once printed.
    bool macro = false;
    for (const cil::AttrParam *param : parsed->params)
      if (param->kind == cil::AttrParam::ACons) {
        auto id = ctx.Idents.find(param->text);
        macro |= id != ctx.Idents.end() && id->second->hasMacroDefinition();
      }
    if (macro) continue;
    parsed->name = stripUnderscores(parsed->name);
    cil::addAttribute(before(*it, name) ? out.type : out.name, std::move(*parsed));
  }
}

} // namespace Frontc

// Inline assembly in bodies: one Asm instruction with the template pieces as
// written, outputs as lvalues, inputs as values.

#include "frontc/body.h"

#include "cil/cil.h"

#include <clang/Basic/TargetInfo.h>
#include <clang/Lex/Lexer.h>
#include <clang/Lex/LiteralSupport.h>

namespace Frontc {

namespace {

// The string-literal tokens of a template, each decoded on its own (CIL
// keeps adjacent literals apart).
std::vector<std::string> templatePieces(Converter &conv, const clang::StringLiteral *s) {
  std::vector<std::string> pieces;
  // A lone literal needs no lexing, since its decoded bytes are already the only piece.
  if (s->getNumConcatenated() <= 1) {
    pieces.push_back(s->getString().str());
    return pieces;
  }
  const clang::LangOptions &lang = conv.ctx.getLangOpts();
  for (unsigned i = 0; i < s->getNumConcatenated(); ++i) {
    // The raw lexer reads source characters, so it needs the place where the token is spelled,
    // which for a literal from a macro is not where the macro is used.
    clang::SourceLocation at = conv.sm.getSpellingLoc(s->getStrTokenLoc(i));
    clang::Token tok;
    // getRawToken returns true on failure. The whole joined string then replaces the pieces
    // gathered so far, so for "a" "b" failing at the second, the result is "ab" alone and not "a"
    // followed by "ab".
    if (clang::Lexer::getRawToken(at, tok, conv.sm, lang, /*IgnoreWhiteSpace=*/true)) {
      pieces.assign(1, s->getString().str());
      return pieces;
    }
    clang::StringLiteralParser parser(llvm::ArrayRef<clang::Token>(tok), conv.sm, lang,
                                      conv.ctx.getTargetInfo());
    if (parser.hadError) {
      pieces.assign(1, s->getString().str());
      return pieces;
    }
    pieces.push_back(parser.GetString().str());
  }
  return pieces;
}

} // namespace

// Operands are converted in source order, outputs before inputs, because the template's %0, %1
// count them that way.
Chunk BodyConverter::convertAsm(const clang::GCCAsmStmt *s) {
  if (s->isAsmGoto()) conv.unsupported(s->getBeginLoc(), "asm goto");
  // Taken before any operand is converted, so the instruction keeps the location current on entry.
  cil::Location where = cil::currentLoc;
  auto *instr = arena.make<cil::Instr>();
  instr->kind = cil::Instr::Asm;
  instr->loc = where;
  auto *parts = arena.make<cil::InlineAsm>();
  instr->inlineAsm = parts;
  if (s->isVolatile()) cil::addAttribute(parts->attrs, cil::mkAttr("volatile"));
  parts->templates = templatePieces(conv, s->getAsmString());
  Chunk out;
  for (unsigned i = 0; i < s->getNumOutputs(); ++i) {
    Converted c = convertExp(s->getOutputExpr(i), Action::value());
    out.append(std::move(c.chunk));
    const cil::Lval *lv = nullptr;
    // An array output converted as a value arrives as the address of its first element; the lvalue
    // inside that StartOf is the array itself, which is what the output needs.
    if (c.exp->kind == cil::Exp::StartOf)
      lv = c.exp->lval;
    else
      lv = lvalueOf(c.exp, s->getOutputExpr(i));
    parts->outputs.push_back({s->getOutputConstraint(i).str(), lv, s->getOutputName(i).str()});
  }
  for (unsigned i = 0; i < s->getNumInputs(); ++i) {
    Converted c = convertExp(s->getInputExpr(i), Action::value());
    out.append(std::move(c.chunk));
    parts->inputs.push_back({s->getInputConstraint(i).str(), c.exp, s->getInputName(i).str()});
  }
  for (unsigned i = 0; i < s->getNumClobbers(); ++i)
    parts->clobbers.push_back(s->getClobber(i).str());
  // Added last, so the code that computes the operands runs before the assembly.
  out.addInstr(arena, instr);
  return out;
}

} // namespace Frontc

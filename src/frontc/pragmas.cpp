// `#pragma` lines as GPragma globals: the text after `pragma` read as one
// attribute, `name` or `name(args)` with CIL's attribute arguments. Any other
// text is kept whole as the attribute's name, so the printed pragma reads as
// written.

#include "frontc/clang_setup.h"
#include "frontc/converter.h"

#include <cctype>

namespace Frontc {

namespace {

// A recursive-descent parser with one cursor, pos_, shared by all levels. A level that fails
// returns null or false, and its callers pass that up until parse() gives nothing. Nodes made
// before the failure stay in the arena. The text is held as a view, so it must outlive the parser.
class PragmaParser {
public:
  PragmaParser(cil::Arena &arena, std::string_view text) : arena_(arena), text_(text) {}

  // The attribute, or nothing when the text is not a single attribute.
  std::optional<cil::Attribute> parse() {
    skipBlanks();
    std::string name = identifier();
    if (name.empty()) return std::nullopt;
    cil::Attribute at{name, {}};
    skipBlanks();
    if (peek() == '(') {
      ++pos_;
      // `pack(push, 4)` becomes the name pack with two parameters: an ACons `push` and an AInt 4.
      if (!arguments(at.params)) return std::nullopt;
    } else if (peek() == ':') {
      // `name:int`
      ++pos_;
      skipBlanks();
      // One primary is read here, not an expression: `name:4` is accepted, while `name:4+1` leaves
      // `+1` unread and fails the check at the end.
      const cil::AttrParam *p = primary();
      if (!p) return std::nullopt;
      at.params.push_back(p);
    }
    // Leftover text means this was not a single attribute: in `omp parallel` the name ends at pos_
    // 3, the blank is skipped, and 4 is not the size 12.
    skipBlanks();
    if (pos_ != text_.size()) return std::nullopt;
    return at;
  }

private:
  // The end of the text reads as '\0', which matches none of the characters tested for, so callers
  // need no bounds check of their own.
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  void skipBlanks() {
    // The cast matters: the <cctype> functions are undefined for negative values, which a plain
    // char may hold for non-ASCII text.
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
      ++pos_;
  }
  std::string identifier() {
    size_t start = pos_;
    while (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
      ++pos_;
    // The loop above also accepts a leading digit. For `4x` the cursor goes back to the 4 and the
    // empty result reports that no identifier is there.
    if (start < text_.size() && std::isdigit(static_cast<unsigned char>(text_[start]))) {
      pos_ = start;
      return {};
    }
    return std::string(text_.substr(start, pos_ - start));
  }

  cil::AttrParam *make(cil::AttrParam::Kind kind) {
    auto *p = arena_.make<cil::AttrParam>();
    p->kind = kind;
    return p;
  }

  // After '(': parameters up to the matching ')'. "f()" has one empty ACons.
  bool arguments(std::vector<const cil::AttrParam *> &out) {
    skipBlanks();
    if (peek() == ')') {
      ++pos_;
      // The empty ACons is what tells `f()` from a plain `f`, whose parameter list stays empty.
      cil::AttrParam *empty = make(cil::AttrParam::ACons);
      out.push_back(empty);
      return true;
    }
    for (;;) {
      // A parameter must follow each comma: for `f(a,)` the expression finds `)`, returns null and
      // the whole text is refused.
      const cil::AttrParam *p = expression();
      if (!p) return false;
      out.push_back(p);
      skipBlanks();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() == ')') {
        ++pos_;
        return true;
      }
      return false;
    }
  }

  // Binary operators, left to right without precedence beyond grouping.
  const cil::AttrParam *expression() {
    // `1+2*3` is built as Mult(PlusA(1, 2), 3), since each new operator takes everything read so
    // far as its left operand.
    const cil::AttrParam *left = unary();
    for (;;) {
      if (!left) return nullptr;
      skipBlanks();
      std::optional<cil::BinOp> op;
      size_t width = 1;
      std::string_view rest = text_.substr(pos_);
      // The two-character operators have no one-character form below, so `a<b` stops at `<` with
      // `a` as the result. `a&&b` takes the first `&` as BAnd and then fails on the second.
      if (rest.starts_with("<<"))
        op = cil::BinOp::Shiftlt, width = 2;
      else if (rest.starts_with(">>"))
        op = cil::BinOp::Shiftrt, width = 2;
      else if (rest.starts_with("=="))
        op = cil::BinOp::Eq, width = 2;
      else if (rest.starts_with("!="))
        op = cil::BinOp::Ne, width = 2;
      else if (!rest.empty()) {
        switch (rest[0]) {
        case '+':
          op = cil::BinOp::PlusA;
          break;
        case '-':
          op = cil::BinOp::MinusA;
          break;
        case '*':
          op = cil::BinOp::Mult;
          break;
        case '/':
          op = cil::BinOp::Div;
          break;
        case '%':
          op = cil::BinOp::Mod;
          break;
        case '&':
          op = cil::BinOp::BAnd;
          break;
        case '|':
          op = cil::BinOp::BOr;
          break;
        case '^':
          op = cil::BinOp::BXor;
          break;
        default:
          break;
        }
      }
      if (!op) return left;
      pos_ += width;
      const cil::AttrParam *right = unary();
      if (!right) return nullptr;
      cil::AttrParam *bin = make(cil::AttrParam::ABinOp);
      bin->binop = *op;
      bin->params = {left, right};
      left = bin;
    }
  }

  const cil::AttrParam *unary() {
    skipBlanks();
    char c = peek();
    if (c == '+') {
      ++pos_;
      // A unary plus leaves no node behind.
      return unary();
    }
    if (c == '-' || c == '~' || c == '!') {
      ++pos_;
      // The operand is again a unary, so `-~x` nests and a prefix binds tighter than a binary
      // operator: `-1+2` is PlusA(Neg(1), 2).
      const cil::AttrParam *operand = unary();
      if (!operand) return nullptr;
      cil::AttrParam *u = make(cil::AttrParam::AUnOp);
      u->unop = c == '-' ? cil::UnOp::Neg : c == '~' ? cil::UnOp::BNot : cil::UnOp::LNot;
      u->params = {operand};
      return u;
    }
    return primary();
  }

  const cil::AttrParam *primary() {
    skipBlanks();
    char c = peek();
    if (c == '(') {
      ++pos_;
      const cil::AttrParam *inner = expression();
      skipBlanks();
      if (!inner || peek() != ')') return nullptr;
      ++pos_;
      // Parentheses get no node of their own; the grouping survives in the shape of the tree.
      return inner;
    }
    if (c == '"') {
      std::string s;
      for (++pos_; pos_ < text_.size() && text_[pos_] != '"'; ++pos_) {
        // The backslash is dropped and the next character taken as it stands: `\"` does not end
        // the string, and `\n` gives the letter n.
        if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) ++pos_;
        s += text_[pos_];
      }
      if (peek() != '"') return nullptr;
      ++pos_;
      cil::AttrParam *p = make(cil::AttrParam::AStr);
      p->text = std::move(s);
      return p;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      // Decimal, or hexadecimal after 0x; a leading 0 is not octal.
      size_t start = pos_;
      int base = 10;
      if (text_.substr(pos_).starts_with("0x") || text_.substr(pos_).starts_with("0X"))
        base = 16, pos_ += 2;
      long long value = 0;
      size_t digits = 0;
      while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
        char d = text_[pos_];
        int v = std::isdigit(static_cast<unsigned char>(d))
                    ? d - '0'
                    : std::tolower(static_cast<unsigned char>(d)) - 'a' + 10;
        // isxdigit lets a to f through in a decimal number too. `12a` stops here with the value
        // 12, and the check below then refuses it because a letter follows. `0x1F` gives 1 * 16 +
        // 15 = 31.
        if (v >= base) break;
        value = value * base + v;
        ++pos_, ++digits;
      }
      // This refuses a bare `0x` as well as suffixed numbers such as `4L`.
      if (digits == 0 ||
          (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))) {
        pos_ = start;
        return nullptr;
      }
      cil::AttrParam *p = make(cil::AttrParam::AInt);
      p->intValue = value;
      return p;
    }
    std::string name = identifier();
    if (name.empty()) return nullptr;
    cil::AttrParam *p = make(cil::AttrParam::ACons);
    p->text = name;
    skipBlanks();
    if (peek() == '(') {
      ++pos_;
      if (!arguments(p->params)) return nullptr;
    }
    return p;
  }

  cil::Arena &arena_;
  std::string_view text_;
  // Index of the next unread character. It stays at or below text_.size(), which substr(pos_)
  // needs in order not to throw.
  size_t pos_ = 0;
};

} // namespace

std::optional<cil::Attribute> parseAttribute(cil::Arena &arena, std::string_view text) {
  return PragmaParser(arena, text).parse();
}

cil::Attribute Converter::pragmaAttribute(cil::Arena &arena, std::string_view text) {
  if (auto at = PragmaParser(arena, text).parse()) return *at;
  std::string whole;
  bool blank = false;
  // Runs of white space become one space, and those at either end vanish: a blank is written just
  // before the next visible character, and not at all while `whole` is empty.
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      blank = !whole.empty();
      continue;
    }
    if (blank) whole += ' ';
    blank = false;
    whole += c;
  }
  return cil::Attribute{whole, {}};
}

void Converter::emitPragmasBefore(clang::SourceLocation loc) {
  const std::vector<RecordedPragma> &pragmas = unit_.pragmas;
  clang::SourceLocation limit = loc.isValid() ? sm.getExpansionLoc(loc) : loc;
  while (nextPragma_ < pragmas.size()) {
    const RecordedPragma &p = pragmas[nextPragma_];
    if (limit.isValid() && !sm.isBeforeInTranslationUnit(sm.getExpansionLoc(p.loc), limit)) return;
    ++nextPragma_;
    // Clang's own predefines use pragmas too; they are not the program's.
    cil::Location where = location(p.loc);
    if (p.text.empty() || where.file == "<built-in>" || where.file == "<command line>") continue;
    cil::Global *g = cil::mkGlobal(arena, cil::Global::GPragma, where);
    g->pragma = pragmaAttribute(arena, p.text);
    pushGlobal(g);
  }
}

} // namespace Frontc

/*
 * Parses C-like declarations by recursive descent. The public entry points split the text into
 * tokens and rewind the position, then the parse functions consume tokens from left to right
 * through peek, accept and expect. Typedefs and tags stay in the builder between calls, so a later
 * description can use what an earlier one made, but a typedef must be registered before the text
 * that names it. The nodes live in the caller's arena, which has to outlive both the builder and
 * the types.
 */
#pragma once

// Test helper: builds model struct/union types from a compact C-like
// description, so layout tests can be tables whose rows are also the C that
// gcc compiles. Understood:
//   struct|union [__attribute__((...))] [tag] [{ field... }] [__attribute__((...))]
//   field:  type declarator [: width] [__attribute__((...))] ;   or   type : width ;
//   type:   basic keywords (char, short, int, long, long long, unsigned, signed,
//           float, double, long double, _Bool), a typedef registered with
//           addTypedef, `struct tag` / `union tag` of a tag built before, or a
//           nested struct/union definition
//   declarator: *... name [N]... or name[] (flexible)
//   attributes: packed, aligned, aligned(N)

#include "cil/cil.h"

#include <cctype>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_decl {

// Keeps what was written beside what was built: an unnamed bit-field has an empty name here, while
// its Fieldinfo carries a placeholder name.
struct FieldShape {
  std::string name;   // as written ("" for unnamed bit-fields)
  bool bitfield = false;
  bool isBool = false;
  bool flexible = false;
  cil::Fieldinfo *field = nullptr;
};

class DeclBuilder {
public:
  explicit DeclBuilder(cil::Arena &a) : a_(a) {}

  // Registering a name again replaces it for later parses; types already built keep the earlier
  // meaning.
  void addTypedef(const std::string &name, const cil::Type *t) {
    auto *ti = a_.make<cil::Typeinfo>();
    ti->tname = name;
    ti->ttype = t;
    typedefs_[name] = cil::mkNamedType(a_, ti);
  }

  // Parses one struct/union description; packAlign is the #pragma pack in force.
  const cil::Type *comp(const std::string &text, int packAlign = 0,
                        std::vector<FieldShape> *fields = nullptr) {
    toks_ = tokenize(text);
    pos_ = 0;
    pack_ = packAlign;
    const cil::Type *t = parseComp(fields);
    // Tokens left after the closing brace and its attributes mean that the text holds more than
    // one type description.
    if (pos_ != toks_.size())
      throw std::runtime_error("trailing tokens in: " + text);
    return t;
  }

  // Parses a type spelling such as "unsigned long long" or "struct s" or "int*".
  const cil::Type *type(const std::string &text) {
    toks_ = tokenize(text);
    pos_ = 0;
    const cil::Type *t = parseTypeSpec(nullptr);
    // Each star wraps the type so far, so "int**" becomes a pointer to a pointer to int.
    while (accept("*"))
      t = cil::mkPtrType(a_, t);
    return t;
  }

private:
  cil::Arena &a_;
  std::vector<std::string> toks_;
  std::size_t pos_ = 0;
  int pack_ = 0;
  std::map<std::string, const cil::Type *> typedefs_;
  std::map<std::string, cil::Compinfo *> tags_;

  // A run of letters, digits and underscores is one token, and other characters except white space
  // stand alone: "a[3];" gives a, [, 3, ] and ;.
  static std::vector<std::string> tokenize(const std::string &s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
      // The character functions are undefined for negative values, so the byte is made unsigned
      // first.
      unsigned char c = s[i];
      if (std::isspace(c)) {
        ++i;
      } else if (std::isalnum(c) || c == '_') {
        std::size_t j = i;
        while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_'))
          ++j;
        out.push_back(s.substr(i, j - i));
        i = j;
      } else {
        out.push_back(std::string(1, static_cast<char>(c)));
        ++i;
      }
    }
    return out;
  }

  // Past the end this returns an empty string. The tokenizer makes no empty token, so accept() of
  // a real token simply fails there.
  const std::string &peek() const {
    static const std::string end;
    return pos_ < toks_.size() ? toks_[pos_] : end;
  }
  bool accept(const std::string &t) {
    if (peek() == t) {
      ++pos_;
      return true;
    }
    return false;
  }
  void expect(const std::string &t) {
    if (!accept(t))
      throw std::runtime_error("expected '" + t + "' at '" + peek() + "'");
  }

  // Reads zero or more attribute groups, each a comma-separated list. An attribute takes at most
  // one argument, an integer: aligned(16) gets one parameter and packed gets none.
  cil::Attributes parseAttrs() {
    cil::Attributes attrs;
    while (accept("__attribute__")) {
      expect("(");
      expect("(");
      do {
        // The checked access makes text that ends too early throw instead of reading past the
        // tokens.
        std::string name = toks_.at(pos_++);
        std::vector<const cil::AttrParam *> params;
        if (accept("(")) {
          params.push_back(cil::mkAInt(a_, std::stoll(toks_.at(pos_++))));
          expect(")");
        }
        cil::addAttribute(attrs, cil::mkAttr(name, params));
      } while (accept(","));
      expect(")");
      expect(")");
    }
    return attrs;
  }

  // The list receives only the direct fields of this struct or union, since a nested definition is
  // parsed with a null list.
  const cil::Type *parseComp(std::vector<FieldShape> *shapes) {
    bool isStruct = peek() == "struct";
    ++pos_;
    cil::Attributes cattr = parseAttrs();
    std::string tag;
    if (peek() != "{" && peek() != "__attribute__" && !peek().empty() &&
        (std::isalpha(static_cast<unsigned char>(peek()[0])) || peek()[0] == '_'))
      tag = toks_[pos_++];
    if (!accept("{")) {
      // A use of a known tag, or a forward declaration.
      auto it = tags_.find(tag);
      cil::Compinfo *ci;
      if (it != tags_.end()) {
        // Uses of one tag share its Compinfo, which matters because descriptors are compared by
        // identity.
        ci = it->second;
      } else {
        ci = a_.make<cil::Compinfo>();
        ci->cstruct = isStruct;
        ci->cname = tag;
        ci->ckey = cil::newCompKey();
        tags_[tag] = ci;
      }
      return cil::mkCompType(a_, ci);
    }
    auto *ci = a_.make<cil::Compinfo>();
    ci->cstruct = isStruct;
    ci->cname = tag.empty() ? "__anon" + std::to_string(tags_.size()) : tag;
    ci->ckey = cil::newCompKey();
    ci->cdefined = true;
    ci->packAlign = pack_;
    // The tag is entered before the fields are read, so that a member such as "struct s *next"
    // finds this same Compinfo.
    if (!tag.empty())
      tags_[tag] = ci;
    while (!accept("}")) {
      const cil::Type *base = parseTypeSpec(nullptr);
      FieldShape shape;
      auto *f = a_.make<cil::Fieldinfo>();
      f->fcomp = ci;
      const cil::Type *t = base;
      while (accept("*"))
        t = cil::mkPtrType(a_, t);
      // A colon right after the type means an unnamed bit-field such as "int : 3;", which has
      // neither a name nor dimensions.
      if (peek() != ":") {
        shape.name = toks_.at(pos_++);
        // Dimensions in written order; a null entry stands for empty brackets.
        std::vector<const cil::Exp *> dims;
        bool flexible = false;
        while (accept("[")) {
          if (accept("]")) {
            flexible = true;
            dims.push_back(nullptr);
            continue;
          }
          dims.push_back(cil::integer(a_, std::stoll(toks_.at(pos_++))));
          expect("]");
        }
        // The last dimension is the innermost type, so wrapping runs backwards: a[2][3] first
        // makes an array of 3, then an array of 2 of those.
        for (auto it = dims.rbegin(); it != dims.rend(); ++it)
          t = cil::mkArrayType(a_, t, *it);
        shape.flexible = flexible;
      }
      if (accept(":")) {
        f->fbitfield = std::stoi(toks_.at(pos_++));
        shape.bitfield = true;
      }
      // Only a base type written as _Bool counts. A typedef for it is a named type and leaves this
      // false.
      shape.isBool = base->kind == cil::Type::TInt && base->ikind == cil::IKind::IBool;
      f->fattr = parseAttrs();
      expect(";");
      f->fname = shape.name.empty() ? "___missing_field_name" : shape.name;
      f->ftype = t;
      ci->cfields.push_back(f);
      shape.field = f;
      if (shapes)
        shapes->push_back(shape);
    }
    // Attributes may stand before the tag or after the closing brace, so both lists are joined.
    ci->cattr = cil::addAttributes(parseAttrs(), cattr);
    return cil::mkCompType(a_, ci);
  }

  const cil::Type *parseTypeSpec(std::vector<FieldShape> *shapes) {
    if (peek() == "struct" || peek() == "union")
      return parseComp(shapes);
    // Typedef names are looked up before the keyword loop, which would stop at them as unknown
    // words.
    if (auto it = typedefs_.find(peek()); it != typedefs_.end()) {
      ++pos_;
      return it->second;
    }
    // Keywords may come in any order, so they are only recorded here and the kind is chosen after
    // the last one: "long unsigned int long" gives two longs and the unsigned flag, hence
    // IULongLong.
    int longs = 0;
    bool isUnsigned = false, isSigned = false, sawChar = false, sawShort = false;
    std::string other;
    while (true) {
      const std::string &w = peek();
      if (w == "long")
        ++longs;
      else if (w == "unsigned")
        isUnsigned = true;
      else if (w == "signed")
        isSigned = true;
      else if (w == "char")
        sawChar = true;
      else if (w == "short")
        sawShort = true;
      else if (w == "int")
        ;
      else if (w == "float" || w == "double" || w == "_Bool" || w == "void")
        other = w;
      else
        break;
      // Advances only after w was tested, since w refers to the current token.
      ++pos_;
    }
    using cil::IKind;
    if (other == "float")
      return cil::floatTypeOfKind(cil::FKind::FFloat);
    // A long beside double selects long double, so this cannot be left to the integer choice
    // below.
    if (other == "double")
      return cil::floatTypeOfKind(longs ? cil::FKind::FLongDouble : cil::FKind::FDouble);
    if (other == "_Bool")
      return cil::boolType();
    if (other == "void")
      return cil::voidType();
    IKind k;
    // Plain, signed and unsigned char are three distinct kinds in C. For the other integers signed
    // is the default, so only this case looks at isSigned.
    if (sawChar)
      k = isUnsigned ? IKind::IUChar : isSigned ? IKind::ISChar : IKind::IChar;
    else if (sawShort)
      k = isUnsigned ? IKind::IUShort : IKind::IShort;
    else if (longs >= 2)
      k = isUnsigned ? IKind::IULongLong : IKind::ILongLong;
    else if (longs == 1)
      k = isUnsigned ? IKind::IULong : IKind::ILong;
    else
      k = isUnsigned ? IKind::IUInt : IKind::IInt;
    return cil::intTypeOfKind(k);
  }
};

} // namespace testing_decl

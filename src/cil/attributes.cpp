// Attribute lists, kept sorted by name in byte order, as CIL keeps them: the
// printer writes them in that order, and lists are compared element by
// element. Adding an attribute that is already there changes nothing.

#include "cil/cil.h"
#include "cil/equality.h"

#include <algorithm>

namespace cil {

void addAttribute(Attributes &list, Attribute attr) {
  // CIL's insertSorted: before the first attribute with a greater name;
  // nothing when an equal one is met first; after all of the same name.
  auto it = list.begin();
  for (; it != list.end(); ++it) {
    if (attr.name < it->name) break;
    if (attributeEqual(attr, *it)) return;
  }
  list.insert(it, std::move(attr));
}

Attributes addAttributes(const Attributes &a, const Attributes &b) {
  if (a.empty()) return b;
  Attributes result = b;
  for (const Attribute &attr : a)
    addAttribute(result, attr);
  return result;
}

bool hasAttribute(std::string_view name, const Attributes &list) {
  return findAttribute(name, list) != nullptr;
}

const std::string &linkName(const Varinfo *v) {
  const Attribute *label = findAttribute("asm", v->vattr);
  if (label && label->params.size() == 1 && label->params[0]->kind == AttrParam::AStr)
    return label->params[0]->text;
  return v->vname;
}

const Attribute *findAttribute(std::string_view name, const Attributes &list) {
  for (const Attribute &attr : list)
    if (attr.name == name) return &attr;
  return nullptr;
}

Attributes dropAttribute(std::string_view name, const Attributes &list) {
  Attributes result;
  for (const Attribute &attr : list)
    if (attr.name != name) result.push_back(attr);
  return result;
}

Attributes dropAttributes(const std::vector<std::string_view> &names, const Attributes &list) {
  Attributes result;
  for (const Attribute &attr : list)
    if (std::find(names.begin(), names.end(), attr.name) == names.end()) result.push_back(attr);
  return result;
}

const Attributes &typeAttrs(const Type *t) {
  return t->attrs;
}

const Type *typeAddAttributes(Arena &a, const Attributes &attrs, const Type *t) {
  if (attrs.empty()) return t;
  return typeWithAttrs(a, t, addAttributes(attrs, t->attrs));
}

const Type *typeRemoveAttributes(Arena &a, const std::vector<std::string_view> &names,
                                 const Type *t) {
  Attributes kept = dropAttributes(names, t->attrs);
  if (kept.size() == t->attrs.size()) return t;
  return typeWithAttrs(a, t, std::move(kept));
}

Attribute mkAttr(std::string name, std::vector<const AttrParam *> params) {
  return Attribute{std::move(name), std::move(params)};
}

const AttrParam *mkAInt(Arena &a, long long n) {
  AttrParam *p = a.make<AttrParam>();
  p->kind = AttrParam::AInt;
  p->intValue = n;
  return p;
}

const AttrParam *mkAStr(Arena &a, std::string s) {
  AttrParam *p = a.make<AttrParam>();
  p->kind = AttrParam::AStr;
  p->text = std::move(s);
  return p;
}

const AttrParam *mkACons(Arena &a, std::string name, std::vector<const AttrParam *> params) {
  AttrParam *p = a.make<AttrParam>();
  p->kind = AttrParam::ACons;
  p->text = std::move(name);
  p->params = std::move(params);
  return p;
}

} // namespace cil

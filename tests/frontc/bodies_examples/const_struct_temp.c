/* Structs with const members, one nested in an array, are returned, copied and passed by value. */
struct inner { const char tag; };
struct rec { int a; const int b; struct inner in[2]; };
struct plain { const int k; };
struct rec make(int v);
int use(struct rec r);
int f(int v) {
  struct rec l = make(v);
  struct plain p = { v };
  return use(make(v + 1)) + l.b + (v ? make(1) : l).in[1].tag + p.k;
}

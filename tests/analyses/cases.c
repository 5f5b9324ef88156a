/* Function pointers and addresses travelling the ways real programs use;
   the expected call edges and points-to sets are in analyses.pl. */
#include <stdlib.h>
#include <string.h>

typedef int (*unop)(int);

static int inc(int x) { return x + 1; }
static int dec(int x) { return x - 1; }
static int twice(int x) { return 2 * x; }
static int neg(int x) { return -x; }
static int sq(int x) { return x * x; }
static int half(int x) { return x / 2; }
static int fa(int x) { return x + 10; }
static int fb(int x) { return x + 20; }
static int unused(int x) { return x; }

/* address stored in a struct */
struct holder { unop fn; };
int by_struct(int v) {
  struct holder h;
  h.fn = inc;
  return h.fn(v);
}

/* passed through a parameter */
static int apply(unop g, int v) { return g(v); }
int by_param(int v) { return apply(dec, v); }

/* returned by a function */
static unop pick(void) { return twice; }
int by_return(int v) { return pick()(v); }

/* stored in an array */
int by_array(int v, int i) {
  unop arr[2];
  arr[0] = neg;
  arr[1] = sq;
  return arr[i & 1](v);
}

/* through malloc'd memory */
int by_heap(int v) {
  unop *cell = malloc(sizeof *cell);
  int r;
  *cell = half;
  r = (*cell)(v);
  free(cell);
  return r;
}

/* a table of named functions walked by a pointer, as Lua registers libraries */
struct reg { const char *name; unop func; };
static const struct reg lib[] = {{"fa", fa}, {"fb", fb}, {0, 0}};
int by_table(int v) {
  const struct reg *l;
  int r = 0;
  for (l = lib; l->name; l++)
    r += l->func(v);
  return r;
}

/* data addresses: in a struct field, copied by memcpy, through the heap */
int gx, gy;
struct box { int *p; } gbox;
int *gcopy;
char *gdup;
void data(void) {
  int **pp = malloc(sizeof *pp);
  gbox.p = &gx;
  *pp = &gy;
  memcpy(&gcopy, pp, sizeof gcopy);
  gdup = strdup("s");
}

int main(void) {
  data();
  return by_struct(1) + by_param(2) + by_return(3) + by_array(4, 1) + by_heap(5) + by_table(6)
         + *gbox.p + *gcopy;
}

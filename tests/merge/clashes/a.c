#include <stdio.h>

typedef int T;           /* b.c has a static variable T */
extern int shared;       /* defined in c.c, used here first */
int twice();             /* no prototype; e.c defines it */
enum mode { A, B };      /* d.c has another enum mode */
struct buf { int len; }; /* e.c has another struct buf */
static int count = 1;
static inline int inc(int x) { return x + 1; }
int get_b(void);
int get_c(void);
int get_d(void);
int get_e(void);

int main(void) {
  T t = shared;
  enum mode m = B;
  struct buf b = {5};
  printf("%d %d %d %d %d\n", t, m, b.len, count, inc(twice(2)));
  printf("%d %d %d %d\n", get_b(), get_c(), get_d(), get_e());
  return 0;
}

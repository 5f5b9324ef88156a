static int T = 7;
static int count = 2;
static inline int inc(int x); /* used before its definition */

int get_b(void) { return inc(T) + count; }

static inline int inc(int x) { return x + 1; }

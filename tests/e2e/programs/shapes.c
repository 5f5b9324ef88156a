/* A small program: a struct, pointer globals, a loop and a switch. */
#include <stdio.h>

struct shape {
  int kind; /* 0 square, 1 rectangle, 2 triangle */
  int w, h;
};

static struct shape shapes[] = {{0, 3, 3}, {1, 2, 5}, {2, 4, 6}};
static struct shape *first = &shapes[0];
static const char *names[] = {"square", "rectangle", "triangle"};

static int area(const struct shape *s) {
  switch (s->kind) {
  case 0:
    return s->w * s->w;
  case 1:
    return s->w * s->h;
  case 2:
    return s->w * s->h / 2;
  default:
    return -1;
  }
}

int main(void) {
  int total = 0;
  for (int i = 0; i < 3; i++) {
    const struct shape *s = first + i;
    printf("%s: %d\n", names[s->kind], area(s));
    total += area(s);
  }
  printf("total: %d\n", total);
  return total == 0;
}

#include "common.h"

int counter = 3;
static int hidden = 10;
static int helper(int x) { return x + hidden; }
const char *names[] = {"red", "green", "blue"};

int main(void) {
  Point a = {1, 2}, b = {4, 6};
  struct list *l = 0;
  int total = 0; /* a global of stats.c has this name */
  for (int i = 0; i < 4; i++) {
    l = push(l, sq(i) + helper(i));
    total += i;
  }
  int ar = area(a, b); /* before reading counter, which area changes */
  printf("area %d counter %d total %d\n", ar, counter, total);
  for (; l; l = l->next)
    printf("%d ", l->value);
  printf("\n");
  Color c = BLUE;
  printf("%s %d\n", names[c == BLUE ? 2 : 0], c);
  report();
  return 0;
}

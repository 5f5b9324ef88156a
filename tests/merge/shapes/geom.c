/*
 * area counts its calls in counter; main.c's points give sq(2 * 3) + 4 = 40.
 */
#include <stdlib.h>
#include "common.h"

static int helper(int x) { return x * 2; }

int area(Point a, Point b) {
  counter++;
  return sq(helper(b.x - a.x)) + (b.y - a.y);
}

struct list *push(struct list *l, int v) {
  struct list *n = malloc(sizeof *n);
  n->next = l;
  n->value = v;
  return n;
}

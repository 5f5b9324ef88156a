/*
 * In main.c's run, report makes total 0 + 20 + 4 + 5 = 29.
 */
#include "common.h"

static int hidden = 20;
int total;

void report(void) {
  Color c = GREEN;
  total += hidden + counter + c;
  printf("report %d %d %d\n", total, hidden, sq(3));
}

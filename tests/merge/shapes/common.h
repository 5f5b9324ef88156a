#ifndef COMMON_H
#define COMMON_H
#include <stdio.h>

/* The same struct, typedef and enum in every file. */
typedef struct point {
  int x, y;
} Point;
struct list {
  struct list *next;
  int value;
};
typedef enum { RED, GREEN = 5, BLUE } Color;

extern int counter;
extern const char *names[];
struct list *push(struct list *l, int v);
int area(Point a, Point b);
void report(void);

static inline int sq(int v) { return v * v; }
#endif

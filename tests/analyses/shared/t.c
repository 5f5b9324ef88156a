/* One body included twice under two names: the translator shares the
   statement records of the two copies, so a statement belongs to both. */
int op, cur;
void g(void);
void h(void);
#define NAME a
#include "body.h"
#undef NAME
#define NAME b
#include "body.h"
int main(void) { return a() + b(); }

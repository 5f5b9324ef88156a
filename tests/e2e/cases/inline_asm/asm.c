/* A function with an assembly statement is given up; the others stay. */
int counter;

void barrier(void) { __asm__ volatile("" ::: "memory"); }

int bump(void) { return ++counter; }

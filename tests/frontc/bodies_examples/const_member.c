/* Initialises a local struct whose const members include a character array. */
struct cfg { const int size; int other; const char name[3]; };
int f(void) { struct cfg c = {1, 2, "ab"}; return c.size + c.other + c.name[1]; }

/* A static of the same name in two files (names_b.c): the merge renames one. */
int hits;
static void helper(void) { hits++; }
void from_a(void) { helper(); }

/* Main returns 0, because this helper undoes the one count made in names_a.c. */
extern int hits;
static void helper(void) { hits--; }
void from_b(void) { helper(); }
void from_a(void);
int main(void) { from_a(); from_b(); return hits; }

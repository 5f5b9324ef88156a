/* get_c returns 42 + 9 = 51, since both tentative lines name one object. */
int shared = 42;
int tentative;
int tentative = 9;

int get_c(void) { return shared + tentative; }

/* The init function's call goes into the entry point named on the command
   line. */
int x;
int *px = &x;
int start(void) { return *px; }
int main(void) { return 0; }

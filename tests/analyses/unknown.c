/* Calls through pointers where the program itself says nothing. */
typedef void (*handler_fn)(void);

static struct { handler_fn handler; } nomem;   /* never written */
handler_fn get_handler(void);                   /* in a library */
void on_exit_a(void) {}
void on_exit_b(void) {}
handler_fn table[2] = { on_exit_a, on_exit_b };

void never_stored(void) { if (nomem.handler) nomem.handler(); }
void from_library(void) { get_handler()(); }
void from_table(int i) { table[i](); }

int main(void) { never_stored(); from_library(); from_table(1); return 0; }

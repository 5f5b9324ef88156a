/* Pointer-holding initialisers move into the init function that main calls
   first; the others stay where they are. */
int values[3] = {1, 2, 3};
int *first = &values[0];
struct node {
  int v;
  struct node *next;
} tail = {2, 0}, head = {1, &tail};
const char *names[] = {"a", "b"};
int plain = 4;

int main(void) { return *first + head.next->v + names[1][0] + plain; }

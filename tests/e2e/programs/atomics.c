/*
 * Runs GCC's __atomic built-ins on a 64-bit integer, an int and a pointer in a single thread, then
 * prints what they returned.
 */
#include <stdio.h>
static unsigned long long big = 5;
static int small = 3;
static void *ptr;
int main(void) {
  unsigned long long b = __atomic_load_n(&big, __ATOMIC_RELAXED);
  int s = __atomic_fetch_add(&small, 2, __ATOMIC_SEQ_CST);
  __atomic_store_n(&small, s + 10, __ATOMIC_RELEASE);
  int expected = 13;
  /* small is 13 here (s is 3, the value before the add), matching expected, so ok is 1 and small
     becomes 20. */
  int ok = __atomic_compare_exchange_n(&small, &expected, 20, 0, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  __atomic_store_n(&ptr, &small, __ATOMIC_RELAXED);
  int *p = __atomic_load_n((int **)&ptr, __ATOMIC_ACQUIRE);
  int old;
  /* Swaps through pointers: old gets 20 and small gets 3. */
  __atomic_exchange(&small, &s, &old, __ATOMIC_SEQ_CST);
  printf("%llu %d %d %d %d %d\n", b, s, ok, *p, old, __atomic_add_fetch(&small, 1, __ATOMIC_SEQ_CST));
  return 0;
}

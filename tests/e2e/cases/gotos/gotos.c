/* Jumps forward and backward, and a loop written with goto. */
int collatz(int n) {
  int steps = 0;
again:
  if (n == 1)
    goto done;
  if (n % 2 == 0)
    n = n / 2;
  else
    n = 3 * n + 1;
  steps++;
  goto again;
done:
  return steps;
}

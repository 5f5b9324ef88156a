/* Statements: conditionals, every loop, switch with fall-through and
   default, break, continue, return. */
int count(int n) {
  int total = 0;
  int i;
  for (i = 0; i < n; i++) {
    if (i % 2)
      continue;
    total += i;
  }
  while (total > 100)
    total -= 7;
  do {
    total++;
  } while (total < 3);
  switch (n) {
  case 1:
    total += 1;
  case 2:
    total += 2;
    break;
  default:
    total = 0;
  }
  if (total)
    return total;
  else
    return -1;
}

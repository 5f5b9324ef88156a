/* Has no include guard, because t.c includes it once for each NAME. */
int NAME(void) { for (;;) { switch (op) { case 1: g(); return 0; case 2: if (cur == 3) h(); /* fall through */ case 3: return 1; } op--; } }

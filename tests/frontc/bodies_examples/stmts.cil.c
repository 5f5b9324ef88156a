
/* Loops, switches and computed gotos are reduced to while, plain case labels and numbered jumps. */
int cont(int *a , int n ) 
{ int i ;
  int s ;

  {
  s = 0;
  i = 0;
  while (i < n) {
    if ((*(a + i)) < 0) {
      goto __Cont;
    }
    s += (*(a + i));
    __Cont: /* CIL Label */ 
    i ++;
  }
  while (1) {
    if (s) {
      goto __Cont___0;
    }
    s ++;
    /* The label stands before the exit test, so a continue in the do loop still checks the
       condition. */
    __Cont___0: /* CIL Label */ 
    if (! (s < 3)) {
      break;
    }
  }
  return (s);
}
}
int sw(char c , long long w ) 
{ int n ;
  int m ;
  int r ;

  {
  n = 0;
  m = 0;
  r = 0;
  switch ((int )c) {
  case 97: ;
  case 98: 
  n ++;
  break;
  /* The range 1 ... 3 becomes one label for each value. */
  case 1: 
  case 2: 
  case 3: 
  m = 0;
  default: ;
  }
  switch (w) {
  case 5000000000LL: 
  r = 1;
  break;
  }
  switch (n) {
  case 9: 
  r = 9;
  }
  return ((n + m) + r);
}
}
int cg(int i ) 
{ void *t[2] ;
  unsigned int __compgoto ;

  {
  /* This table is automatic, so its label numbers are stored each time the function runs. */
  t[0] = (void *)0;
  t[1] = (void *)1;
  __compgoto = (unsigned int )t[i];
  switch (__compgoto) {
  case 0: 
  goto l1;
  case 1: 
  goto l2;
  default: 
  (*((int *)0)) = 0;
  }
  l1: 
  return (1);
  l2: 
  return (2);
}
}

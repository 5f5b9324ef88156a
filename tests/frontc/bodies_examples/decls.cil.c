
/* Initialisers become assignments in the body, and elements without a value are set to zero. */
int m(void) 
{ int a ;
  int b ;

  {
  a = 1;
  a = 5;
  b = a;
  return (b);
}
}
int arrs(void) 
{ int big[100] ;
  int tmp ;
  char buf[20] ;
  int tmp___0 ;
  int v[4] ;

  {
  big[0] = 1;
  tmp = 1;
  /* Element 0 is already set, so the fill starts at 1; the four-element array below is zeroed by
     single assignments. */
  while (tmp < 100) {
    big[tmp] = 0;
    tmp ++;
  }
  buf[0] = '\000';
  tmp___0 = 1;
  while (tmp___0 < 20) {
    buf[tmp___0] = 0;
    tmp___0 ++;
  }
  v[0] = 1;
  v[1] = 2;
  v[2] = 0;
  v[3] = 0;
  return ((big[0] + (int )buf[0]) + v[3]);
}
}
int vla(int n ) 
{ int *a ;
  unsigned int __lengthofa ;

  {
  /* The length is kept for the later sizeof. */
  __lengthofa = n;
  a = (int *)__builtin_alloca(sizeof((*a)) * __lengthofa);
  (*(a + 0)) = 1;
  return ((*(a + 0)) + (int )(sizeof((*a)) * __lengthofa));
}
}

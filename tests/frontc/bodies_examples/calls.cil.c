
/* Calls become statements of their own, and conditional values become if statements that assign in
   both arms. */
extern void *malloc(unsigned int  ) ;
extern int f(int  ) ;
int k(int n , int c ) 
{ char *p ;
  char *tmp ;
  char *q ;
  int tmpval ;
  long z ;
  /* The numbering has gaps because temporaries left without a use are removed before printing. */
  int tmp___4 ;
  int tmp___5 ;
  int t ;
  int tmp___6 ;

  {
  tmp = (char *)malloc((unsigned int )n);
  p = tmp;
  q = (char *)malloc((unsigned int )n);
  tmpval = f(1);
  z = (long )tmpval;
  if (c) {
    z = (long )f(1);
  } else {
    z = (long )f(2);
  }
  if (c) {
    tmp___4 = f(3);
  } else {
    tmp___4 = 0;
  }
  f(tmp___4);
  if (c) {
    if (n) {
      tmp___5 = 1;
    } else {
      tmp___5 = 0;
    }
  } else {
    tmp___5 = 0;
  }
  z = (long )tmp___5;
  tmp___6 = f(4);
  t = tmp___6;
  n = t * 2;
  return (((int )(*p) + (int )(*q)) + (int )z);
}
}

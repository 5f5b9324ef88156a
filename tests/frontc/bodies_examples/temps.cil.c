
/* Each call gets its own statement, in source order. */
extern int f(int  ) ;
int h(int x ) 
{ int r ;
  int tmp ;
  int tmp___0 ;
  int tmp___2 ;
  int tmp___3 ;
  int tmp___4 ;

  {
  tmp = f(x);
  tmp___0 = f(x + 1);
  r = tmp + tmp___0;
  /* The condition changes x, so it is evaluated inside the body: starting from x = 2, the body
     runs with 1 and 0. */
  while (1) {
    tmp___4 = x;
    x --;
    if (! (tmp___4 > 0)) {
      break;
    }
    tmp___3 = f(x);
    if (tmp___3) {
      tmp___2 = 1;
    } else {
      tmp___2 = 2;
    }
    r += tmp___2;
  }
  return (r);
}
}

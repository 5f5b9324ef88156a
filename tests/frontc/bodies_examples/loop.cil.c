
/* The for becomes a while, and && becomes nested ifs. */
int g  ;
int sum(int *a , int n ) 
{ int s ;
  int i ;

  {
  s = 0;
  i = 0;
  while (i < n) {
    s += (*(a + i));
    i ++;
  }
  if (s > 100) {
    if (g) {
      s = 100;
    }
  }
  return (s);
}
}

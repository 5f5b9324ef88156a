
/* Implicit conversions are written as casts, the local struct moves to file scope, and an array
   parameter becomes a pointer to its row. */
struct s {
   int v[2] ;
};
int nots(long long x , double d , unsigned int u ) 
{ 

  {
  return (((! x != 0) + (! d != 0)) + (! ((int )u) != 0));
}
}
int lv(int (*a)[3] , int *p , int **pp , int i ) 
{ struct s st ;
  struct s *sp ;
  char c ;
  int tmp ;

  {
  sp = & st;
  c = 'a';
  st.v[1] = 2;
  tmp = i;
  i ++;
  /* Plain char is signed here, so '\377' has the value 255 - 256 = -1. */
  return ((((((((*(a + 1))[2] + (*(p + 3))) + (*((*(pp + 1)) + 2))) + st.v[1]) + sp->v[0]) +
            ((int )c == -1)) + i) + (*(p + tmp)));
}
}
int ar(char c , unsigned int u , double d , char *p , char *q , long l ) 
{ int x ;
  unsigned int y ;
  double z ;
  int w ;
  int v ;
  int t ;
  long s ;

  {
  x = (int )c + 1;
  y = u * 2U;
  z = d / (double )2;
  w = p - q;
  /* Pointers are compared as unsigned int, which has the same four-byte size on this target. */
  v = (unsigned int )p == (unsigned int )((char *)0);
  t = (unsigned int )p < (unsigned int )q;
  s = l << (int )c;
  /* The sum is computed as int and then narrowed back to char. */
  c = (char )((int )c + 1);
  p += 2;
  u <<= 3;
  return ((int )((((((double )((unsigned int )x + y) + z) + (double )w) + (double )v) +
                  (double )t) + (double )s));
}
}

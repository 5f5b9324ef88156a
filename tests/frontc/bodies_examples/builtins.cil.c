
/* Each call's result is stored in a temporary before it is used, and arguments are cast to the
   parameter types of the builtins' prototypes. */
extern int *where(void)  __attribute__((__const__)) ;
long __builtin_expect(long  , long  ) ;
double __builtin_huge_val(void) ;
float __builtin_inff(void) ;
int __builtin_popcount(unsigned int  ) ;
float __builtin_fabsf(float  ) ;
int h(double d , int n ) 
{ int *tmp ;
  long tmp___0 ;
  double big ;
  double tmp___1 ;
  float inf ;
  float tmp___2 ;
  int tmp___3 ;
  int tmp___4 ;
  float tmp___5 ;

  {
  tmp = where();
  (*tmp) = 0;
  /* The comparison yields an int, so it is widened to long to fit the prototype above. */
  tmp___0 = __builtin_expect((long )(n > 3), 0L);
  if (tmp___0) {
    return (1);
  }
  tmp___1 = __builtin_huge_val();
  big = tmp___1;
  tmp___2 = __builtin_inff();
  inf = tmp___2;
  tmp___3 = __builtin_isnan(d);
  tmp___4 = __builtin_popcount((unsigned int )n);
  tmp___5 = __builtin_fabsf((float )d);
  return (((((d < big) + (inf > (float )0)) + tmp___3) + tmp___4) + (int )tmp___5);
}
}

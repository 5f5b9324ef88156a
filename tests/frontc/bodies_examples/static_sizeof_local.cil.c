
/* At file scope mask and n are not visible, so sizeof names their types: 4 * 8 + 4 = 36. */
int f(int n ) ;
static int const   bits  =    (int const   )(sizeof(long ) * 8U + sizeof(int ));
int f(int n ) 
{ long mask ;

  {
  mask = 7L;
  return (bits + (int const   )((int )mask));
}
}

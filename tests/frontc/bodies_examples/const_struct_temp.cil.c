
/* The const is dropped from rec and the inner it holds, because C forbids assigning a whole struct
   with a const member. The struct plain is filled member by member and keeps its const. */
struct inner {
   char tag ;
};
struct rec {
   int a ;
   int b ;
   struct inner in[2] ;
};
struct plain {
   int const   k ;
};
extern struct rec make(int v ) ;
extern int use(struct rec r ) ;
int f(int v ) 
{ struct rec l ;
  struct rec tmp ;
  struct plain p ;
  struct rec tmp___0 ;
  int tmp___1 ;
  struct rec tmp___3 ;

  {
  tmp = make(v);
  l = tmp;
  (*((int *)(& p.k))) = (int const   )v;
  tmp___0 = make(v + 1);
  tmp___1 = use(tmp___0);
  if (v) {
    tmp___3 = make(1);
  } else {
    tmp___3 = l;
  }
  return (((tmp___1 + l.b) + (int )tmp___3.in[1].tag) + (int )p.k);
}
}

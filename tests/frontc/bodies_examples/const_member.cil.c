
/* Const members are written through cast pointers, since they cannot be assigned directly; other
   needs no cast. */
struct cfg {
   int const   size ;
   int other ;
   char const   name[3] ;
};
int f(void) 
{ struct cfg c ;

  {
  (*((int *)(& c.size))) = (int const   )1;
  c.other = 2;
  (*((char *)(& c.name[0]))) = (char const   )'a';
  (*((char *)(& c.name[1]))) = (char const   )'b';
  (*((char *)(& c.name[2]))) = (char const   )'\000';
  return ((c.size + (int const   )c.other) + (int const   )c.name[1]);
}
}

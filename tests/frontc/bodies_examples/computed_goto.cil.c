
/* Label addresses become small numbers, and each computed goto becomes a jump to one shared
   switch. */
int run(unsigned char const   *code ) ;
/* The static local moves to file scope, with its labels numbered in table order. */
static void const   * const  table[3]  = {      (void const   */* const  */)((void *)0),      (void const   */* const  */)((void *)1),      (void const   */* const  */)((void *)2)};
int run(unsigned char const   *code ) 
{ int acc ;
  unsigned int __compgoto ;

  {
  acc = 0;
  /* With a code byte of 1, the table gives 1 and the switch goes to op_twice. */
  __compgoto = (unsigned int )table[(*code)];
  __docompgoto: /* CIL Label */ 
  switch (__compgoto) {
  case 0: 
  goto op_add;
  case 1: 
  goto op_twice;
  case 2: 
  goto op_end;
  default: 
  (*((int *)0)) = 0;
  }
  op_add: 
  acc ++;
  code ++;
  __compgoto = (unsigned int )table[(*code)];
  goto __docompgoto;
  op_twice: 
  acc *= 2;
  code ++;
  __compgoto = (unsigned int )table[(*code)];
  goto __docompgoto;
  op_end: 
  return (acc);
}
}

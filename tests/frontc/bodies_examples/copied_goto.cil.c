
/* The jump is copied into each branch that reaches it, so the conditions need no temporary. */
int g(int a , int b , int *p ) 
{ int i ;
  int s ;

  {
  s = 0;
  if (a) {
    goto done;
  } else {
    if (b) {
      goto done;
    }
  }
  i = 0;
  while (i < 4) {
    if (a == i) {
      goto __Cont;
    } else {
      if (b == i) {
        goto __Cont;
      }
    }
    s += i;
    /* The label stands before the increment, so a continue still advances i. */
    __Cont: /* CIL Label */ 
    i ++;
  }
  while (1) {
    if (s) {
      if (p) {
        goto done;
      }
    }
    s --;
    if (! (s > 0)) {
      break;
    }
  }
  (*p) = s;
  done: 
  return (s);
}
}

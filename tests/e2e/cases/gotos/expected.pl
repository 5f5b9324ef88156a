prog(globals([]), functions([f1]), entry()).

func(f1, fn_collatz, formals([v2]), locals([v3]), entry(s11)).

stmt(s11, block([s1, s5, s8, s9, s10, s3])).
stmt(s10, goto(s5)).
stmt(s9, assign(e2, e13)).
stmt(s8, if(e8, s7, s6)).
stmt(s7, assign(e4, e12)).
stmt(s6, assign(e4, e11)).
stmt(s5, if(e5, s4, s2)).
stmt(s4, goto(s3)).
stmt(s3, return(e2)).
stmt(s2, skip).
stmt(s1, assign(e2, e1)).

expr(e13, add(e2, e3)).
expr(e12, div(e4, e6)).
expr(e11, add(e10, e3)).
expr(e10, mul(e9, e4)).
expr(e9, number(3)).
expr(e8, equal(e7, e1)).
expr(e7, mod(e4, e6)).
expr(e6, number(2)).
expr(e5, equal(e4, e3)).
expr(e4, variable(local_collatz_n, [])).
expr(e3, number(1)).
expr(e2, variable(local_collatz_steps, [])).
expr(e1, number(0)).

var(v3, local_collatz_steps).
var(v2, local_collatz_n).
var(v1, fn_collatz).

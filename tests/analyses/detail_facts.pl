prog(globals([v3, v4]), functions([f1, f2, f3]), entry(s9)).

func(f3, fn_main, formals([]), locals([]), entry(s9)).
func(f2, fn_dec, formals([v6]), locals([]), entry(s2)).
func(f1, fn_inc, formals([v5]), locals([]), entry(s1)).

stmt(s9, block([s5, s6, s7, s8])).
stmt(s8, return(e12)).
stmt(s7, call(e12, e11, [e13])).
stmt(s6, assign(e9, e10)).
stmt(s5, assign(e7, e8)).
stmt(s2, return(e4)).
stmt(s1, return(e2)).

expr(e13, number(1)).
expr(e12, variable(global_r, [])).
expr(e11, deref(e7, [])).
expr(e10, addrof(e5)).
expr(e9, variable(global_b, [field(fn)])).
expr(e8, addrof(e3)).
expr(e7, variable(global_a, [field(fn)])).
expr(e5, variable(fn_dec, [])).
expr(e4, sub(e1, e14)).
expr(e3, variable(fn_inc, [])).
expr(e2, add(e1, e14)).
expr(e14, number(1)).
expr(e1, variable(local_inc_x, [])).

var(v7, fn_main).
var(v6, local_dec_x).
var(v5, local_inc_x).
var(v4, global_b).
var(v3, global_a).
var(v2, fn_dec).
var(v1, fn_inc).

prog(globals([v1, v2, v3]), functions([f1, f2, f3]), entry(s3)).

func(f3, fn___globinit_start, formals([]), locals([]), entry(s5)).
func(f2, fn_main, formals([]), locals([]), entry(s4)).
func(f1, fn_start, formals([]), locals([]), entry(s3)).

stmt(s5, assign(e2, e6)).
stmt(s4, return(e4)).
stmt(s3, block([s1, s2])).
stmt(s2, return(e3)).
stmt(s1, call(none, e1, [])).

expr(e6, addrof(e5)).
expr(e5, variable(global_x, [])).
expr(e4, number(0)).
expr(e3, deref(e2, [])).
expr(e2, variable(global_px, [])).
expr(e1, variable(fn___globinit_start, [])).

var(v6, fn___globinit_start).
var(v5, fn_main).
var(v4, fn_start).
var(v3, fn___globinit_start).
var(v2, global_px).
var(v1, global_x).

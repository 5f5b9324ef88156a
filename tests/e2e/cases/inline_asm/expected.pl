prog(globals([v1]), functions([f1, f2]), entry()).

func(f2, fn_bump, formals([]), locals([]), entry(s3)).
func(f1, fn_barrier, formals([]), locals([]), entry()).

stmt(s3, block([s1, s2])).
stmt(s2, return(e2)).
stmt(s1, assign(e2, e3)).

expr(e3, add(e2, e1)).
expr(e2, variable(global_counter, [])).
expr(e1, number(1)).

var(v3, fn_bump).
var(v2, fn_barrier).
var(v1, global_counter).

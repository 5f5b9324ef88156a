prog(globals([v1, v2, v3, v4, v5, v6, v7]), functions([f1, f2]), entry(s3)).

func(f2, fn___globinit_init, formals([]), locals([]), entry(s11)).
func(f1, fn_main, formals([]), locals([]), entry(s3)).

stmt(s11, block([s4, s5, s6, s7, s8, s9, s10])).
stmt(s10, assign(e5, e25)).
stmt(s9, assign(e24, e23)).
stmt(s8, assign(e8, e22)).
stmt(s7, assign(e20, e4)).
stmt(s6, assign(e19, e18)).
stmt(s5, assign(e17, e16)).
stmt(s4, assign(e10, e15)).
stmt(s3, block([s1, s2])).
stmt(s2, return(e14)).
stmt(s1, call(none, e1, [])).

expr(e25, string('b')).
expr(e24, variable(global_names, [idx(e3)])).
expr(e23, string('a')).
expr(e22, addrof(e21)).
expr(e21, variable(global_tail, [])).
expr(e20, variable(global_head, [field(v)])).
expr(e19, variable(global_tail, [field(next)])).
expr(e18, number(0)).
expr(e17, variable(global_tail, [field(v)])).
expr(e16, number(2)).
expr(e15, variable(global_values, [])).
expr(e14, add(e13, e2)).
expr(e13, add(e12, e7)).
expr(e12, add(e11, e9)).
expr(e11, deref(e10, [])).
expr(e10, variable(global_first, [])).
expr(e9, deref(e8, [field(v)])).
expr(e8, variable(global_head, [field(next)])).
expr(e7, deref(e6, [])).
expr(e6, add(e5, e3)).
expr(e5, variable(global_names, [idx(e4)])).
expr(e4, number(1)).
expr(e3, number(0)).
expr(e2, variable(global_plain, [])).
expr(e1, variable(fn___globinit_init, [])).

var(v9, fn___globinit_init).
var(v8, fn_main).
var(v7, fn___globinit_init).
var(v6, global_plain).
var(v5, global_names).
var(v4, global_head).
var(v3, global_tail).
var(v2, global_first).
var(v1, global_values).

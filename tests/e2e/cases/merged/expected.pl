prog(globals([v1, v7]), functions([f1, f2, f3, f4]), entry(s12)).

func(f4, fn_main, formals([]), locals([v11,v12,v13]), entry(s12)).
func(f3, fn_helper___0, formals([v9]), locals([]), entry(s5)).
func(f2, fn_sum, formals([v5]), locals([v6]), entry(s4)).
func(f1, fn_helper, formals([v3]), locals([]), entry(s1)).

stmt(s12, block([s10, s11])).
stmt(s11, return(e24)).
stmt(s10, block([s6, s7, s8, s9])).
stmt(s9, call(e21, e22, [e23])).
stmt(s8, call(e17, e18, [e20])).
stmt(s7, assign(e16, e12)).
stmt(s6, assign(e15, e1)).
stmt(s5, return(e14)).
stmt(s4, block([s2, s3])).
stmt(s3, return(e11)).
stmt(s2, call(e4, e5, [e7])).
stmt(s1, return(e3)).

expr(e24, add(e17, e21)).
expr(e23, number(3)).
expr(e22, variable(fn_helper___0, [])).
expr(e21, variable(local_main_tmp___0, [])).
expr(e20, addrof(e19)).
expr(e19, variable(local_main_p, [])).
expr(e18, variable(fn_sum, [])).
expr(e17, variable(local_main_tmp, [])).
expr(e16, variable(local_main_p, [field(b)])).
expr(e15, variable(local_main_p, [field(a)])).
expr(e14, mul(e13, e12)).
expr(e13, variable(local_helper___0_x, [])).
expr(e12, number(2)).
expr(e11, add(e10, e8)).
expr(e10, add(e4, e9)).
expr(e9, deref(e6, [field(b)])).
expr(e8, variable(global_shared, [])).
expr(e7, deref(e6, [field(a)])).
expr(e6, variable(local_sum_p, [])).
expr(e5, variable(fn_helper, [])).
expr(e4, variable(local_sum_tmp, [])).
expr(e3, add(e2, e1)).
expr(e2, variable(local_helper_x, [])).
expr(e1, number(1)).

var(v13, local_main_tmp___0).
var(v12, local_main_tmp).
var(v11, local_main_p).
var(v10, fn_main).
var(v9, local_helper___0_x).
var(v8, fn_helper___0).
var(v7, global_shared).
var(v6, local_sum_tmp).
var(v5, local_sum_p).
var(v4, fn_sum).
var(v3, local_helper_x).
var(v2, fn_helper).
var(v1, global_shared).

prog(globals([v1, v2]), functions([f1, f2]), entry()).

func(f2, fn_use, formals([v6,v7,v8]), locals([v9,v10,v11,v12,v13]), entry(s17)).
func(f1, fn_twice, formals([v4]), locals([]), entry(s1)).

stmt(s17, block([s12, s15, s16])).
stmt(s16, return(e74)).
stmt(s15, if(e72, s14, s13)).
stmt(s14, assign(e74, e19)).
stmt(s13, assign(e74, e73)).
stmt(s12, block([s2, s3, s4, s5, s6, s7, s8, s9, s10, s11])).
stmt(s11, assign(e19, e71)).
stmt(s10, assign(e66, e65)).
stmt(s9, assign(e19, e64)).
stmt(s8, call(e57, e58, [e19])).
stmt(s7, assign(e19, e56)).
stmt(s6, assign(e19, e46)).
stmt(s5, assign(e19, e33)).
stmt(s4, assign(e19, e28)).
stmt(s3, assign(e19, e18)).
stmt(s2, assign(e6, e5)).
stmt(s1, return(e3)).

expr(e74, variable(local_use_tmp___0, [])).
expr(e73, neg(e19)).
expr(e72, greater(e19, e7)).
expr(e71, add(e19, e70)).
expr(e70, add(e69, e67)).
expr(e69, deref(e68, [])).
expr(e68, add(e66, e12)).
expr(e67, number(113)).
expr(e66, variable(local_use_s, [])).
expr(e65, string('a\"b\n')).
expr(e64, add(e19, e63)).
expr(e63, add(e62, e57)).
expr(e62, add(e61, e59)).
expr(e61, variable(global_table, [idx(e60)])).
expr(e60, bitand(e19, e23)).
expr(e59, variable(global_table, [idx(e12)])).
expr(e58, deref(e6, [])).
expr(e57, variable(local_use_tmp, [])).
expr(e56, add(e19, e55)).
expr(e55, add(e54, e47)).
expr(e54, add(e53, e48)).
expr(e53, add(e52, e51)).
expr(e52, variable(local_use_big, [])).
expr(e51, mul(e50, e49)).
expr(e50, variable(global_scale, [])).
expr(e49, number(2.0)).
expr(e48, number(12)).
expr(e47, number(4)).
expr(e46, add(e45, e35)).
expr(e45, add(e44, e36)).
expr(e44, add(e43, e38)).
expr(e43, add(e42, e39)).
expr(e42, add(e41, e40)).
expr(e41, less(e19, e12)).
expr(e40, greater(e19, e1)).
expr(e39, leq(e19, e23)).
expr(e38, geq(e19, e37)).
expr(e37, number(4)).
expr(e36, equal(e19, e29)).
expr(e35, neq(e19, e34)).
expr(e34, number(6)).
expr(e33, bitor(e32, e30)).
expr(e32, bitand(e19, e31)).
expr(e31, number(12)).
expr(e30, bitxor(e19, e29)).
expr(e29, number(5)).
expr(e28, sub(e27, e20)).
expr(e27, add(e26, e21)).
expr(e26, mod(e25, e22)).
expr(e25, div(e24, e1)).
expr(e24, mul(e19, e23)).
expr(e23, number(3)).
expr(e22, number(7)).
expr(e21, lshift(e19, e1)).
expr(e20, rshift(e19, e12)).
expr(e19, variable(local_use_r, [])).
expr(e18, sub(e17, e10)).
expr(e17, add(e16, e14)).
expr(e16, neg(e15)).
expr(e15, deref(e11, [field(x)])).
expr(e14, bitnot(e13)).
expr(e13, deref(e11, [field(y), idx(e12)])).
expr(e12, number(1)).
expr(e11, variable(local_use_p, [])).
expr(e10, neq(e9, e7)).
expr(e9, not(e8)).
expr(e8, variable(local_use_c, [])).
expr(e7, number(0)).
expr(e6, variable(local_use_fn, [])).
expr(e5, addrof(e4)).
expr(e4, variable(fn_twice, [])).
expr(e3, mul(e2, e1)).
expr(e2, variable(local_twice_v, [])).
expr(e1, number(2)).

var(v13, local_use_tmp___0).
var(v12, local_use_s).
var(v11, local_use_tmp).
var(v10, local_use_r).
var(v9, local_use_fn).
var(v8, local_use_big).
var(v7, local_use_c).
var(v6, local_use_p).
var(v5, fn_use).
var(v4, local_twice_v).
var(v3, fn_twice).
var(v2, global_scale).
var(v1, global_table).

prog(globals([]), functions([f1]), entry()).

func(f1, fn_count, formals([v2]), locals([v3,v4]), entry(s41)).

stmt(s41, block([s3, s12, s16, s24, s37, s40])).
stmt(s40, if(e2, s39, s38)).
stmt(s39, return(e2)).
stmt(s38, return(e21)).
stmt(s37, if(e18, s36, s35)).
stmt(s36, goto(s28)).
stmt(s35, if(e19, s34, s33)).
stmt(s34, goto(s29)).
stmt(s33, block([s26, s32])).
stmt(s32, if(e1, s31, s27)).
stmt(s31, block([s28, s29, s30, s25])).
stmt(s30, goto(s27)).
stmt(s29, assign(e2, e20)).
stmt(s28, assign(e2, e15)).
stmt(s27, skip).
stmt(s26, goto(s25)).
stmt(s25, assign(e2, e1)).
stmt(s24, block([s23, s18])).
stmt(s23, while(e6, s22)).
stmt(s22, block([s17, s21])).
stmt(s21, if(e17, s20, s19)).
stmt(s20, skip).
stmt(s19, goto(s18)).
stmt(s18, skip).
stmt(s17, assign(e2, e15)).
stmt(s16, block([s14, s15])).
stmt(s15, skip).
stmt(s14, while(e14, s13)).
stmt(s13, assign(e2, e12)).
stmt(s12, block([s10, s11])).
stmt(s11, skip).
stmt(s10, while(e10, s9)).
stmt(s9, block([s7, s8, s5])).
stmt(s8, assign(e2, e8)).
stmt(s7, if(e5, s6, s4)).
stmt(s6, goto(s5)).
stmt(s5, assign(e3, e7)).
stmt(s4, skip).
stmt(s3, block([s1, s2])).
stmt(s2, assign(e3, e1)).
stmt(s1, assign(e2, e1)).

expr(e21, number(-1)).
expr(e20, add(e2, e4)).
expr(e19, equal(e9, e4)).
expr(e18, equal(e9, e6)).
expr(e17, less(e2, e16)).
expr(e16, number(3)).
expr(e15, add(e2, e6)).
expr(e14, greater(e2, e13)).
expr(e13, number(100)).
expr(e12, sub(e2, e11)).
expr(e11, number(7)).
expr(e10, less(e3, e9)).
expr(e9, variable(local_count_n, [])).
expr(e8, add(e2, e3)).
expr(e7, add(e3, e6)).
expr(e6, number(1)).
expr(e5, mod(e3, e4)).
expr(e4, number(2)).
expr(e3, variable(local_count_i, [])).
expr(e2, variable(local_count_total, [])).
expr(e1, number(0)).

var(v4, local_count_i).
var(v3, local_count_total).
var(v2, local_count_n).
var(v1, fn_count).

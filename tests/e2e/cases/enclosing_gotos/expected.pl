prog(globals([]), functions([f1, f2, f3, f4, f5]), entry()).

func(f5, fn_enter, formals([v12]), locals([]), entry(s65)).
func(f4, fn_block, formals([v10]), locals([]), entry(s51)).
func(f3, fn_branch, formals([v8]), locals([]), entry(s39)).
func(f2, fn_choose, formals([v5]), locals([v6]), entry(s31)).
func(f1, fn_loop, formals([v2]), locals([v3]), entry(s14)).

stmt(s65, block([s58, s54, s63, s64])).
stmt(s64, return(e26)).
stmt(s63, block([s61, s62])).
stmt(s62, skip).
stmt(s61, while(e26, s60)).
stmt(s60, block([s57, s59])).
stmt(s59, assign(e26, e29)).
stmt(s58, goto(s57)).
stmt(s57, if(e27, s56, s52)).
stmt(s56, block([s53, s55])).
stmt(s55, goto(s54)).
stmt(s54, skip).
stmt(s53, assign(e26, e28)).
stmt(s52, skip).
stmt(s51, block([s42, s45, s46, s49, s50])).
stmt(s50, return(e20)).
stmt(s49, if(e25, s48, s47)).
stmt(s48, goto(s42)).
stmt(s47, skip).
stmt(s46, assign(e20, e24)).
stmt(s45, if(e21, s44, s40)).
stmt(s44, block([s41, s43])).
stmt(s43, goto(s42)).
stmt(s42, skip).
stmt(s41, assign(e20, e23)).
stmt(s40, skip).
stmt(s39, block([s34, s37, s38])).
stmt(s38, return(e16)).
stmt(s37, if(e17, s36, s32)).
stmt(s36, block([s33, s35])).
stmt(s35, goto(s34)).
stmt(s34, skip).
stmt(s33, assign(e16, e19)).
stmt(s32, skip).
stmt(s31, block([s15, s29, s21, s27, s30])).
stmt(s30, return(e10)).
stmt(s29, if(e12, s28, s16)).
stmt(s28, goto(s21)).
stmt(s27, if(e13, s26, s25)).
stmt(s26, goto(s20)).
stmt(s25, block([s18, s24])).
stmt(s24, if(e1, s23, s19)).
stmt(s23, block([s20, s22, s17])).
stmt(s22, goto(s21)).
stmt(s21, skip).
stmt(s20, assign(e11, e3)).
stmt(s19, skip).
stmt(s18, goto(s17)).
stmt(s17, assign(e10, e14)).
stmt(s16, skip).
stmt(s15, assign(e10, e1)).
stmt(s14, block([s1, s5, s12, s13])).
stmt(s13, return(e2)).
stmt(s12, block([s10, s11])).
stmt(s11, skip).
stmt(s10, while(e9, s9)).
stmt(s9, block([s2, s8])).
stmt(s8, if(e7, s7, s3)).
stmt(s7, block([s4, s6])).
stmt(s6, goto(s5)).
stmt(s5, skip).
stmt(s4, assign(e2, e8)).
stmt(s3, skip).
stmt(s2, assign(e4, e5)).
stmt(s1, assign(e2, e1)).

expr(e29, sub(e26, e22)).
expr(e28, sub(e26, e3)).
expr(e27, greater(e26, e18)).
expr(e26, variable(local_enter_x, [])).
expr(e25, greater(e20, e1)).
expr(e24, sub(e20, e3)).
expr(e23, sub(e20, e22)).
expr(e22, number(2)).
expr(e21, greater(e20, e6)).
expr(e20, variable(local_block_x, [])).
expr(e19, add(e16, e18)).
expr(e18, number(3)).
expr(e17, less(e16, e15)).
expr(e16, variable(local_branch_x, [])).
expr(e15, number(10)).
expr(e14, add(e10, e3)).
expr(e13, equal(e11, e1)).
expr(e12, less(e11, e1)).
expr(e11, variable(local_choose_c, [])).
expr(e10, variable(local_choose_r, [])).
expr(e9, greater(e4, e1)).
expr(e8, add(e2, e3)).
expr(e7, equal(e4, e6)).
expr(e6, number(5)).
expr(e5, sub(e4, e3)).
expr(e4, variable(local_loop_n, [])).
expr(e3, number(1)).
expr(e2, variable(local_loop_k, [])).
expr(e1, number(0)).

var(v12, local_enter_x).
var(v11, fn_enter).
var(v10, local_block_x).
var(v9, fn_block).
var(v8, local_branch_x).
var(v7, fn_branch).
var(v6, local_choose_r).
var(v5, local_choose_c).
var(v4, fn_choose).
var(v3, local_loop_k).
var(v2, local_loop_n).
var(v1, fn_loop).

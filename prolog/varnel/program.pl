:- module(varnel_program,
          [ vn_func_stmt/3,   % +M, ?F, ?S      statement S belongs to function F
            vn_func_expr/3,   % +M, +F, -E      expression E occurs in function F
            vn_stmt_expr/3,   % +M, +S, -E      top-level expressions of statement S
            vn_stmt_child/3,  % +M, +S, -C      statements directly inside S
            vn_subexpr/3,     % +M, +E, -Sub    direct operands of E (offset indexes too)
            vn_succ/3,        % +M, ?S, ?T      control-flow successor (T = exit leaves)
            vn_func_of_stmt/3 % +M, +S, -F
          ]).
/** <module> Statements and expressions per function; control flow

Statement and expression records are shared: the translator makes one record
for all equal nodes of a file, so a goto target also sits in its block, and a
global variable's expression or the constant 0 serves every function. The
statements of a function are therefore those reachable from its body through
blocks, branches, loop bodies and goto targets (or the detail file's
stmt_func/2 when it is loaded); its expressions are the operands of its
statements, transitively.

Control flow is over statement records. Compound statements are nodes of
their own: a block flows to its first statement, an if to both branches, a
while to its body and to what follows the loop; the last statement of a loop
body flows back to the while; a goto flows to its target; return flows to
exit, and so does the last statement of the body. A statement record that
sits at two places has the successors of both places.
*/

:- use_module(load).
:- use_module(library(assoc)).
:- use_module(library(lists)).

%!  vn_func_stmt(+M, ?F, ?S) is nondet.
vn_func_stmt(M, F, S) :-
    (   vn_has_detail(M), M:stmt_func(_, _)
    ->  M:stmt_func(S, F)
    ;   ensure_structure(M),
        M:'$vn_stmt_func'(S, F)
    ).

vn_func_of_stmt(M, S, F) :- vn_func_stmt(M, F, S).

%!  vn_func_expr(+M, +F, -E) is nondet.
%   Each expression occurring in F, once.
vn_func_expr(M, F, E) :-
    findall(E0, (vn_func_stmt(M, F, S), vn_stmt_expr(M, S, E0)), Top),
    sort(Top, Top1),
    close_exprs(M, Top1, [], All),
    member(E, All).

close_exprs(_, [], Seen, All) :- !, sort(Seen, All).
close_exprs(M, [E|Es], Seen, All) :-
    (   memberchk(E, Seen)
    ->  close_exprs(M, Es, Seen, All)
    ;   findall(X, vn_subexpr(M, E, X), Xs),
        append(Xs, Es, Es1),
        close_exprs(M, Es1, [E|Seen], All)
    ).

vn_stmt_expr(M, S, E) :- M:stmt(S, K), kind_expr(K, E).

kind_expr(assign(L, R), E) :- (E = L ; E = R).
kind_expr(call(Res, C, Args), E) :- ( Res \== none, E = Res ; E = C ; member(E, Args) ).
kind_expr(if(C, _, _), C).
kind_expr(while(C, _), C).
kind_expr(return(E), E).

vn_stmt_child(M, S, C) :- M:stmt(S, K), kind_child(K, C).

kind_child(block(Ss), S) :- member(S, Ss).
kind_child(if(_, T, E), S) :- (S = T ; S = E).
kind_child(while(_, B), B).
kind_child(goto(T), T).

vn_subexpr(M, E, X) :- M:expr(E, K), expr_child(K, X).

expr_child(variable(_, Offs), X) :- member(idx(X), Offs).
expr_child(deref(P, Offs), X) :- ( X = P ; member(idx(X), Offs) ).
expr_child(addrof(X), X).
expr_child(alloc(X), X).
expr_child(dealloc(X), X).
expr_child(K, X) :-
    compound(K), compound_name_arity(K, Op, A),
    (   A =:= 2, binary_op(Op) -> arg(1, K, X0), arg(2, K, X1), (X = X0 ; X = X1)
    ;   A =:= 1, memberchk(Op, [neg, not, bitnot]) -> arg(1, K, X)
    ).

binary_op(Op) :-
    memberchk(Op, [add, sub, mul, div, mod, greater, less, equal, geq, leq, neq,
                   and, or, bitand, bitor, bitxor, lshift, rshift]).

%!  vn_succ(+M, ?S, ?T) is nondet.
vn_succ(M, S, T) :-
    ensure_structure(M),
    M:'$vn_succ'(S, T).

% Statement membership and successors, computed once per program.
ensure_structure(M) :-
    (   current_predicate(M:'$vn_structure_done'/0)
    ->  true
    ;   dynamic(M:'$vn_stmt_func'/2), dynamic(M:'$vn_succ'/2),
        forall(M:func(F, _, _, _, Entry),
               (   Entry = entry(S)
               ->  func_structure(M, F, S)
               ;   true
               )),
        assertz(M:'$vn_structure_done')
    ).

func_structure(M, F, Body) :-
    empty_assoc(V0),
    walk(M, F, Body, exit, V0, V1, [], Gotos),
    walk_targets(M, F, Gotos, V1).

% walk(M, F, S, Next, Visited0, Visited, Gotos0, Gotos)
walk(M, F, S, Next, V0, V, G0, G) :-
    (   get_assoc(S-Next, V0, _)
    ->  V = V0, G = G0
    ;   put_assoc(S-Next, V0, t, V1),
        (   get_assoc(S, V0, _) -> true ; assertz(M:'$vn_stmt_func'(S, F)) ),
        put_assoc(S, V1, t, V2),
        M:stmt(S, K),
        step(K, M, F, S, Next, V2, V, G0, G)
    ).

step(block([]), M, _, S, Next, V, V, G, G) :- !, succ_fact(M, S, Next).
step(block([S1|Ss]), M, F, S, Next, V0, V, G0, G) :- !,
    succ_fact(M, S, S1),
    walk_seq(M, F, [S1|Ss], Next, V0, V, G0, G).
step(if(_, T, E), M, F, S, Next, V0, V, G0, G) :- !,
    succ_fact(M, S, T), succ_fact(M, S, E),
    walk(M, F, T, Next, V0, V1, G0, G1),
    walk(M, F, E, Next, V1, V, G1, G).
step(while(_, B), M, F, S, Next, V0, V, G0, G) :- !,
    succ_fact(M, S, B), succ_fact(M, S, Next),
    walk(M, F, B, S, V0, V, G0, G).
step(goto(T), M, _, S, _, V, V, G, [T|G]) :- !, succ_fact(M, S, T).
step(return(_), M, _, S, _, V, V, G, G) :- !, succ_fact(M, S, exit).
step(_, M, _, S, Next, V, V, G, G) :- succ_fact(M, S, Next).

walk_seq(M, F, [S], Next, V0, V, G0, G) :- !, walk(M, F, S, Next, V0, V, G0, G).
walk_seq(M, F, [S, S2|Ss], Next, V0, V, G0, G) :-
    walk(M, F, S, S2, V0, V1, G0, G1),
    walk_seq(M, F, [S2|Ss], Next, V1, V, G1, G).

% A goto target that no block holds (a statement the loop recognition left
% aside) still belongs to the function; nothing is known to follow it.
walk_targets(_, _, [], _).
walk_targets(M, F, [T|Ts], V0) :-
    (   get_assoc(T, V0, _)
    ->  V1 = V0, G = Ts
    ;   walk(M, F, T, none, V0, V1, Ts, G)
    ),
    walk_targets(M, F, G, V1).

succ_fact(_, _, none) :- !.
succ_fact(M, S, T) :-
    (   M:'$vn_succ'(S, T) -> true ; assertz(M:'$vn_succ'(S, T)) ).

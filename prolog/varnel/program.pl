:- module(varnel_program,
          [ vn_func_stmt/3,   % +M, ?F, ?S      statement S belongs to function F
            vn_func_expr/3,   % +M, +F, -E      expression E occurs in function F
            vn_stmt_expr/3,   % +M, +S, -E      top-level expressions of statement S
            vn_stmt_child/3,  % +M, +S, -C      statements directly inside S
            vn_subexpr/3,     % +M, +E, -Sub    direct operands of E (offset indexes too)
            vn_succ/3,        % +M, ?S, ?T      control-flow successor (T = exit leaves)
            vn_func_of_stmt/3,% +M, +S, -F
            vn_function_label/3,% +M, +FnName, -Label  the name a user reads back
            vn_components/4   % +N, +Succ, +Rep, -Comps  strongly connected components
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
:- use_module(library(pairs)).

%!  vn_func_stmt(+M, ?F, ?S) is nondet.
vn_func_stmt(M, F, S) :-
    (   vn_has_detail(M), M:stmt_func(_, _)
    ->  M:stmt_func(S, F)
    ;   ensure_membership(M),
        M:'$vn_stmt_func'(S, F)
    ).

% Statement membership, computed once per program: the statements reached
% from each body through blocks, branches, loop bodies and goto targets.
ensure_membership(M) :-
    (   current_predicate(M:'$vn_membership_done'/0)
    ->  true
    ;   dynamic(M:'$vn_stmt_func'/2),
        forall(M:func(F, _, _, _, entry(S)),
               (   empty_assoc(V0),
                   members(M, [S], V0, Ss),
                   forall(member(X, Ss), assertz(M:'$vn_stmt_func'(X, F)))
               )),
        assertz(M:'$vn_membership_done')
    ).

members(_, [], _, []).
members(M, [S|Ss], V0, Out) :-
    (   get_assoc(S, V0, _)
    ->  members(M, Ss, V0, Out)
    ;   put_assoc(S, V0, t, V1),
        Out = [S|Out1],
        M:stmt(S, K),
        (   kind_children(K, Cs) -> append(Cs, Ss, Ss1) ; Ss1 = Ss ),
        members(M, Ss1, V1, Out1)
    ).

kind_children(block(Ss), Ss).
kind_children(if(_, T, E), [T, E]).
kind_children(while(_, B), [B]).
kind_children(goto(T), [T]).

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

% Successors, computed once per program.
ensure_structure(M) :-
    (   current_predicate(M:'$vn_structure_done'/0)
    ->  true
    ;   dynamic(M:'$vn_succ'/2),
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

%!  vn_function_label(+M, +Name, -Label) is det.
%   The C name of function Name (an fn_ name), as a user reads it back. The
%   merge renames a static that another file's function also names
%   (name___N); functions that share a C name are set apart as name@FILE,
%   FILE the input file that defines it (the detail file's defined_in/2),
%   and name@FILE:LINE when one file defines two. Without the detail file
%   nothing tells their files: they keep the merge's names.
vn_function_label(M, Name, Label) :-
    ensure_labels(M),
    (   M:'$vn_label'(Name, L) -> Label = L ; vn_c_name(Name, Label) ).

ensure_labels(M) :-
    (   current_predicate(M:'$vn_labels_done'/0)
    ->  true
    ;   dynamic(M:'$vn_label'/2),
        findall(Base-Name, ( function_name(M, Name), merged_base(Name, Base) ), Ps0),
        sort(Ps0, Ps),
        group_pairs_by_key(Ps, Groups),
        forall(( member(Base-Names, Groups), Names = [_, _|_] ),
               set_apart(M, Base, Names)),
        assertz(M:'$vn_labels_done')
    ).

function_name(M, Name) :-
    distinct(Name, ( M:func(_, Name, _, _, _)
                   ; M:var(_, Name), atom_concat(fn_, _, Name) )).

% The C name without the merge's suffix ___N.
merged_base(Name, Base) :-
    vn_c_name(Name, C),
    (   sub_atom(C, B, _, 0, Suffix), atom_concat('___', D, Suffix),
        atom_number(D, N), integer(N), B > 0
    ->  sub_atom(C, 0, B, _, Base)
    ;   Base = C
    ).

set_apart(M, Base, Names) :-
    (   vn_has_detail(M)
    ->  findall(Name-L, ( member(Name, Names), file_label(M, Base, Name, L) ), NLs),
        pairs_values(NLs, Ls0), msort(Ls0, Ls), clumped_twice(Ls, Twice),
        forall(member(Name-L0, NLs),
               (   memberchk(L0, Twice), line_of(M, Name, Line)
               ->  format(atom(L), '~w:~w', [L0, Line]),
                   assertz(M:'$vn_label'(Name, L))
               ;   assertz(M:'$vn_label'(Name, L0))
               ))
    ;   true
    ).

file_label(M, Base, Name, Label) :-
    (   defining_record(M, Name, Id), M:defined_in(Id, File)
    ->  format(atom(Label), '~w@~w', [Base, File])
    ;   vn_c_name(Name, Label)       % declared only: no file
    ).

defining_record(M, Name, F) :- M:func(F, Name, _, _, _).
defining_record(M, Name, V) :- M:var(V, Name).

line_of(M, Name, Line) :- M:func(F, Name, _, _, _), M:loc(F, _, Line, _), !.

clumped_twice(Sorted, Twice) :-
    clumped(Sorted, Counts),
    findall(X, member(X-2, Counts), Ts0), findall(X, ( member(X-C, Counts), C > 2 ), Ts1),
    append(Ts0, Ts1, Twice).

%!  vn_components(+N, +Succ, +Rep, -Comps) is det.
%   Strongly connected components (Tarjan) of the graph over nodes 1..N whose
%   successor lists are the arguments of Succ, nodes standing for their
%   representatives in Rep (an argument I of Rep is I for a representative,
%   else a node nearer to it). Comps lists the components of representatives,
%   each after every component it reaches.
vn_components(N, Succ, Rep, Comps) :-
    array(N, 0, Index), array(N, 0, Low), array(N, false, On),
    numlist(1, N, Vs),
    foldl(component_root(Succ, Rep, Index, Low, On), Vs, t(1, [], []), t(_, _, Cs)),
    reverse(Cs, Comps).

array(N, V, A) :- length(L, N), maplist(=(V), L), A =.. [a|L].

rep(Rep, I, R) :- arg(I, Rep, P), ( P =:= I -> R = I ; rep(Rep, P, R) ).

component_root(Succ, Rep, Index, Low, On, V, T0, T) :-
    (   arg(V, Rep, R), R =\= V -> T = T0
    ;   arg(V, Index, I), I =\= 0 -> T = T0
    ;   strong(V, Succ, Rep, Index, Low, On, T0, T)
    ).

strong(V, Succ, Rep, Index, Low, On, t(I, Stack, Cs), T) :-
    nb_setarg(V, Index, I), nb_setarg(V, Low, I), nb_setarg(V, On, true),
    I1 is I + 1,
    arg(V, Succ, Ws),
    foldl(strong_edge(V, Succ, Rep, Index, Low, On), Ws, t(I1, [V|Stack], Cs), T1),
    arg(V, Low, LV), arg(V, Index, IV),
    (   LV =:= IV
    ->  T1 = t(I2, Stack1, Cs1),
        pop_component(V, Stack1, On, Comp, Stack2),
        T = t(I2, Stack2, [Comp|Cs1])
    ;   T = T1
    ).

strong_edge(V, Succ, Rep, Index, Low, On, W0, T0, T) :-
    rep(Rep, W0, W),
    arg(W, Index, IW),
    (   IW =:= 0
    ->  strong(W, Succ, Rep, Index, Low, On, T0, T),
        arg(V, Low, LV), arg(W, Low, LW),
        ( LW < LV -> nb_setarg(V, Low, LW) ; true )
    ;   arg(W, On, true)
    ->  arg(V, Low, LV),
        ( IW < LV -> nb_setarg(V, Low, IW) ; true ),
        T = T0
    ;   T = T0
    ).

pop_component(V, [X|Xs], On, [X|Comp], Rest) :-
    nb_setarg(X, On, false),
    (   X =:= V -> Comp = [], Rest = Xs ; pop_component(V, Xs, On, Comp, Rest) ).

% Referential check of a fact file.
%   swipl --on-error=status tools/check_facts.pl -- FILE
% (the "--" keeps swipl from loading FILE as a script of its own)
% Exits 0 when every clause is ground, every identifier a clause refers to has its own clause, every
% variable(Name, ...) names a var clause, and the prog lists match the var and
% func clauses; otherwise prints each problem and exits 1.

:- initialization(main, main).

:- dynamic prog/3, func/5, stmt/2, expr/2, var/2.

main :-
    current_prolog_flag(argv, [File|_]),
    load_files(File, [silent(true)]),
    findall(P, problem(P), Problems0),
    sort(Problems0, Problems),
    (   Problems == []
    ->  true
    ;   forall(member(P, Problems), format(user_error, "~w~n", [P])),
        halt(1)
    ).

binary_op(Op) :-
    memberchk(Op, [add, sub, mul, div, mod, greater, less, equal, geq, leq, neq,
                   and, or, bitand, bitor, bitxor, lshift, rshift]).
unary_op(Op) :- memberchk(Op, [neg, not, bitnot]).

% Identifiers referred to by a statement kind.
stmt_ref(assign(L, R), e(X)) :- member(X, [L, R]).
stmt_ref(call(Res, _, _), e(Res)) :- Res \== none.
stmt_ref(call(_, C, _), e(C)).
stmt_ref(call(_, _, Args), e(A)) :- member(A, Args).
stmt_ref(if(C, _, _), e(C)).
stmt_ref(if(_, T, E), s(X)) :- member(X, [T, E]).
stmt_ref(while(C, _), e(C)).
stmt_ref(while(_, B), s(B)).
stmt_ref(return(E), e(E)).
stmt_ref(block(Ss), s(S)) :- member(S, Ss).
stmt_ref(goto(S), s(S)).

expr_ref(K, e(X)) :- compound(K), K =.. [Op, L, R], binary_op(Op), member(X, [L, R]).
expr_ref(K, e(X)) :- compound(K), K =.. [Op, X], unary_op(Op).
expr_ref(deref(P, _), e(P)).
expr_ref(deref(_, Offs), e(I)) :- member(idx(I), Offs).
expr_ref(variable(_, Offs), e(I)) :- member(idx(I), Offs).
expr_ref(variable(Name, _), name(Name)).
expr_ref(addrof(E), e(E)).
expr_ref(alloc(E), e(E)).
expr_ref(dealloc(E), e(E)).

known_kind(skip).
known_kind(K) :- compound(K), functor(K, F, N),
    memberchk(F/N, [assign/2, call/3, if/3, while/2, return/1, block/1, goto/1]).
known_expr(void).
known_expr(K) :- compound(K), functor(K, F, N),
    (   memberchk(F/N, [string/1, number/1, variable/2, deref/2, addrof/1, alloc/1, dealloc/1])
    ;   N =:= 2, binary_op(F)
    ;   N =:= 1, unary_op(F)
    ).

exists(s(S)) :- stmt(S, _), !.
exists(e(E)) :- expr(E, _), !.
exists(v(V)) :- var(V, _), !.
exists(f(F)) :- func(F, _, _, _, _), !.
exists(name(N)) :- var(_, N), !.

problem(missing(stmt(S), Ref)) :- stmt(S, K), stmt_ref(K, Ref), \+ exists(Ref).
problem(missing(expr(E), Ref)) :- expr(E, K), expr_ref(K, Ref), \+ exists(Ref).
problem(unknown_kind(stmt(S), K)) :- stmt(S, K), \+ known_kind(K).
problem(unknown_kind(expr(E), K)) :- expr(E, K), \+ known_expr(K).
problem(missing(func(F), Ref)) :-
    func(F, _, formals(Fs), locals(Ls), _),
    (   member(V, Fs) ; member(V, Ls) ),
    Ref = v(V), \+ exists(Ref).
problem(missing(func(F), s(S))) :-
    func(F, _, _, _, Entry), Entry = entry(S), \+ exists(s(S)).
problem(missing(prog, Ref)) :-
    prog(globals(Gs), functions(Fs), Entry),
    (   member(V, Gs), Ref = v(V)
    ;   member(F, Fs), Ref = f(F)
    ;   Entry = entry(E), Ref = s(E)
    ),
    \+ exists(Ref).
problem(prog_functions_mismatch) :-
    prog(_, functions(Fs), _),
    findall(F, func(F, _, _, _, _), All),
    msort(Fs, A), msort(All, B), A \== B.
problem(not_one_prog) :- aggregate_all(count, prog(_, _, _), N), N =\= 1.
% A name written without the quotes it needs reads back as a variable.
problem(not_ground(C)) :-
    member(C, [prog(_, _, _), func(_, _, _, _, _), stmt(_, _), expr(_, _), var(_, _)]),
    call(C),
    \+ ground(C).

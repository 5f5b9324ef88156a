% Referential check of a fact file, and of the detail file written with it.
%   swipl --on-error=status tools/check_facts.pl -- FILE [DETAIL-FILE]
% (the "--" keeps swipl from loading FILE as a script of its own)
% Exits 0 when every clause is ground, every identifier a clause refers to has its own clause, every
% variable(Name, ...) names a var clause, and the prog lists match the var and
% func clauses; with a detail file, also when its clauses are ground, every
% id they name has its clause in the fact file, and every field_owner names
% the field that stands at its place in the expression's offset list;
% otherwise prints each problem and exits 1.

:- initialization(main, main).

:- dynamic detail_loaded/0.
:- discontiguous problem/1.
:- dynamic prog/3, func/5, stmt/2, expr/2, var/2.
:- dynamic loc/4, stmt_func/2, stmt_parent/2, field_owner/4, var_type/2, func_type/2,
   expr_type/2, comp/3, comp_field/6, storage/2, defined_in/2, link_name/2, typedef/2, enum_item/3,
   int_exact/3, char_const/2, float_exact/2, init/3, gave_up/2, gave_up_for_asm/1, machine/3.

main :-
    current_prolog_flag(argv, [File|Rest]),
    load_files(File, [silent(true)]),
    (   Rest = [Detail|_]
    ->  load_files(Detail, [silent(true)]),
        assertz(detail_loaded)
    ;   true
    ),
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

% ---------------------------------------------------------------- detail file

% The ids of the fact file that a detail clause names.
detail_ref(loc(Id, _, _, _), Id).
detail_ref(stmt_func(S, _), S).
detail_ref(stmt_func(_, F), F).
detail_ref(stmt_parent(S, _), S).
detail_ref(stmt_parent(_, P), P).
detail_ref(field_owner(E, _, _, _), E).
detail_ref(var_type(V, _), V).
detail_ref(func_type(F, _), F).
detail_ref(expr_type(E, _), E).
detail_ref(storage(Id, _), Id).
detail_ref(defined_in(Id, _), Id).
detail_ref(link_name(Id, _), Id).
detail_ref(int_exact(E, _, _), E).
detail_ref(char_const(E, _), E).
detail_ref(float_exact(E, _), E).
detail_ref(init(V, _, _), V).
detail_ref(init(_, _, addr(V, _)), V) :- is_id(V).
detail_ref(gave_up(Id, _), Id) :- is_id(Id).
detail_ref(gave_up_for_asm(Id), Id) :- is_id(Id).

detail_clause(C) :-
    member(C, [loc(_, _, _, _), stmt_func(_, _), stmt_parent(_, _), field_owner(_, _, _, _),
               var_type(_, _), func_type(_, _), expr_type(_, _), comp(_, _, _),
               comp_field(_, _, _, _, _, _), storage(_, _), defined_in(_, _), link_name(_, _), typedef(_, _),
               enum_item(_, _, _), int_exact(_, _, _), char_const(_, _), float_exact(_, _),
               init(_, _, _), gave_up(_, _), gave_up_for_asm(_), machine(_, _, _)]),
    call(C).

% An id of the fact file: f, s, e or v followed by digits.
is_id(Id) :-
    atom(Id), sub_atom(Id, 0, 1, _, P), memberchk(P, [f, s, e, v]),
    sub_atom(Id, 1, _, 0, Digits), Digits \== '', atom_number(Digits, N), integer(N).

id_exists(Id) :- sub_atom(Id, 0, 1, _, f), !, func(Id, _, _, _, _), !.
id_exists(Id) :- sub_atom(Id, 0, 1, _, s), !, stmt(Id, _), !.
id_exists(Id) :- sub_atom(Id, 0, 1, _, e), !, expr(Id, _), !.
id_exists(Id) :- sub_atom(Id, 0, 1, _, v), !, var(Id, _), !.

problem(not_ground(C)) :- detail_clause(C), \+ ground(C).
problem(not_an_id(C, Id)) :- detail_clause(C), detail_ref(C, Id), \+ is_id(Id).
problem(missing(C, Id)) :- detail_clause(C), detail_ref(C, Id), is_id(Id), \+ id_exists(Id).
problem(wrong_field(field_owner(E, Pos, Field, Comp))) :-
    field_owner(E, Pos, Field, Comp),
    (   expr(E, variable(_, Offs)) ; expr(E, deref(_, Offs)) ),
    \+ nth1(Pos, Offs, field(Field)).
problem(field_owner_of_no_lvalue(E)) :-
    field_owner(E, _, _, _),
    \+ expr(E, variable(_, _)), \+ expr(E, deref(_, _)).
% Every statement of a function with a place has a place (the init function
% is made by the system and has none), every expression a type.
problem(no_loc(S)) :- detail_loaded, stmt_func(S, F), loc(F, _, _, _), \+ loc(S, _, _, _).
problem(no_type(E)) :- detail_loaded, expr(E, _), \+ expr_type(E, _).
problem(no_func(S, F)) :-
    detail_loaded, func(F, _, _, _, entry(S)), \+ stmt_func(S, F).

:- module(varnel_modref,
          [ vn_mod_direct/3,  % +M, ?Fn, ?Obj   Fn itself writes Obj
            vn_ref_direct/3,  % +M, ?Fn, ?Obj   Fn itself reads Obj
            vn_mod/3,         % +M, ?Fn, ?Obj   Fn or a function it calls writes Obj
            vn_ref/3          % +M, ?Fn, ?Obj   Fn or a function it calls reads Obj
          ]).
/** <module> Globals and abstract objects read and written per function

Objects are the points-to analysis's locations: globals v(global_...), fields
fld(...), allocation sites h(S), and variables of other functions reached
through pointers. A function's own formals and locals are left out of its
direct sets. An lvalue is read where its value is used; the target of an
assignment or of a call's result is written; the operand of & and the callee
of a direct call are neither; the pointer of a dereference and the indexes
are read wherever they occur. Library calls that write through their first
argument (memcpy, memset, strcpy, ...) write what it points to.

The transitive sets add those of every function reachable in the call graph
(through pointers too), by a fixpoint over the graph.
*/

:- use_module(load).
:- use_module(program).
:- use_module(pointsto).
:- use_module(callgraph).
:- use_module(library(lists)).
:- use_module(library(apply)).
:- use_module(library(ordsets)).
:- use_module(library(pairs)).
:- use_module(library(assoc)).

vn_mod_direct(M, Fn, Obj) :- ensure_direct(M), M:'$vn_modd'(Fn, Set), member(Obj, Set).
vn_ref_direct(M, Fn, Obj) :- ensure_direct(M), M:'$vn_refd'(Fn, Set), member(Obj, Set).
vn_mod(M, Fn, Obj) :- ensure_trans(M), M:'$vn_modt'(Fn, Set), member(Obj, Set).
vn_ref(M, Fn, Obj) :- ensure_trans(M), M:'$vn_reft'(Fn, Set), member(Obj, Set).

ensure_direct(M) :-
    (   current_predicate(M:'$vn_modref_done'/0)
    ->  true
    ;   vn_pointsto(M),
        dynamic(M:'$vn_modd'/2), dynamic(M:'$vn_refd'/2),
        forall(M:func(F, Fn, formals(Fs), locals(Ls), _),
               (   findall(A-O, access(M, F, A, O), Ps),
                   own(M, Fs, Ls, Own),
                   collect(w, Ps, Own, Mod), collect(r, Ps, Own, Ref),
                   assertz(M:'$vn_modd'(Fn, Mod)),
                   assertz(M:'$vn_refd'(Fn, Ref))
               )),
        assertz(M:'$vn_modref_done')
    ).

own(M, Fs, Ls, Own) :-
    append(Fs, Ls, Vs),
    findall(v(N), (member(V, Vs), M:var(V, N)), Own0),
    sort(Own0, Own).

collect(A, Ps, Own, Set) :-
    findall(O, (member(A-O, Ps), O \= fn(_), \+ ord_memberchk(O, Own)), Os),
    sort(Os, Set).

% access(M, F, w|r, Obj)
access(M, F, A, O) :-
    vn_func_stmt(M, F, S),
    M:stmt(S, K),
    stmt_access(M, K, A, O).

stmt_access(M, assign(L, R), A, O) :- ( lhs_access(M, L, A, O) ; rv_access(M, R, A, O) ).
stmt_access(M, call(Res, C, Args), A, O) :-
    (   Res \== none, lhs_access(M, Res, A, O)
    ;   callee_access(M, C, A, O)
    ;   member(X, Args), rv_access(M, X, A, O)
    ;   A = w, M:expr(C, variable(Fn, [])), vn_c_name(Fn, Name), writes_first_arg(Name),
        Args = [D|_], vn_expr_points_to(M, D, O)
    ).
stmt_access(M, if(C, _, _), A, O) :- rv_access(M, C, A, O).
stmt_access(M, while(C, _), A, O) :- rv_access(M, C, A, O).
stmt_access(M, return(E), A, O) :- rv_access(M, E, A, O).

lhs_access(M, E, A, O) :-
    (   A = w, vn_lvalue_loc(M, E, O)
    ;   inner_access(M, E, A, O)
    ).

callee_access(M, C, A, O) :-
    M:expr(C, K),
    (   K = variable(_, [])
    ->  fail
    ;   K = deref(P, [])
    ->  rv_access(M, P, A, O)
    ;   rv_access(M, C, A, O)
    ).

% E used as a value.
rv_access(M, E, A, O) :-
    M:expr(E, K),
    (   ( K = variable(_, _) ; K = deref(_, _) )
    ->  (   A = r, vn_lvalue_loc(M, E, O)
        ;   inner_access(M, E, A, O)
        )
    ;   K = addrof(X)
    ->  inner_access(M, X, A, O)
    ;   vn_subexpr(M, E, X), rv_access(M, X, A, O)
    ).

% Reads made while finding where lvalue E is: its pointer and indexes.
inner_access(M, E, A, O) :-
    M:expr(E, K),
    (   K = deref(P, Offs) -> ( rv_access(M, P, A, O) ; member(idx(I), Offs), rv_access(M, I, A, O) )
    ;   K = variable(_, Offs) -> member(idx(I), Offs), rv_access(M, I, A, O)
    ;   rv_access(M, E, A, O)
    ).

writes_first_arg(F) :-
    memberchk(F, [memcpy, memmove, memset, strcpy, strncpy, strcat, strncat, stpcpy,
                  sprintf, snprintf, vsprintf, vsnprintf, fgets, fread, read, bzero,
                  '__builtin_memcpy', '__builtin_memmove', '__builtin_memset',
                  '__builtin_strcpy', '__builtin_strncpy', '__builtin_strcat']).

% Transitive sets: Set(F) = Direct(F) + Set(G) for every callee G, iterated
% over a work list of callers until nothing grows.
ensure_trans(M) :-
    (   current_predicate(M:'$vn_modref_trans_done'/0)
    ->  true
    ;   ensure_direct(M),
        dynamic(M:'$vn_modt'/2), dynamic(M:'$vn_reft'/2),
        trans(M, '$vn_modd', '$vn_modt'),
        trans(M, '$vn_refd', '$vn_reft'),
        assertz(M:'$vn_modref_trans_done')
    ).

trans(M, Direct, Trans) :-
    findall(F-Set, call(M:Direct, F, Set), Init),
    list_to_assoc_safe(Init, A0),
    findall(F, member(F-_, Init), Fs),
    run(M, Fs, A0, A),
    assoc_to_list(A, L),
    forall(member(F-S, L), ( T =.. [Trans, F, S], assertz(M:T) )).

list_to_assoc_safe(Pairs, A) :- keysort(Pairs, S), list_to_assoc(S, A).

run(_, [], A, A).
run(M, [F|Fs], A0, A) :-
    get_assoc(F, A0, Old),
    findall(S, (vn_call_edge(M, F, G, _), get_assoc(G, A0, S)), Ss),
    ord_union([Old|Ss], New),
    (   New == Old
    ->  run(M, Fs, A0, A)
    ;   put_assoc(F, A0, New, A1),
        findall(C, vn_call_edge(M, C, F, _), Cs),
        append(Cs, Fs, Fs1),
        run(M, Fs1, A1, A)
    ).

:- module(varnel_modref,
          [ vn_mod_direct/3,  % +M, ?Fn, ?Obj   Fn itself writes Obj
            vn_ref_direct/3,  % +M, ?Fn, ?Obj   Fn itself reads Obj
            vn_mod/3,         % +M, ?Fn, ?Obj   Fn or a function it calls writes Obj
            vn_ref/3,         % +M, ?Fn, ?Obj   Fn or a function it calls reads Obj
            vn_modref_sets/3  % +M, -FnSets, -ObjNames  all sets at once, as bits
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
(through pointers too). They are computed once per strongly connected
component of the call graph, callees first: the functions of a component
share one set. Sets are bit vectors in unbounded integers over the objects
that some function reads or writes.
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

% Derived relations kept in the program's module M:
%   '$vn_mr_obj'(Bit, Obj)       the objects of the sets
%   '$vn_modd'(Fn, Set), '$vn_refd'(Fn, Set)   direct sets
%   '$vn_modt'(Fn, Set), '$vn_reft'(Fn, Set)   transitive sets

vn_mod_direct(M, Fn, Obj) :- ensure_direct(M), M:'$vn_modd'(Fn, Set), set_object(M, Set, Obj).
vn_ref_direct(M, Fn, Obj) :- ensure_direct(M), M:'$vn_refd'(Fn, Set), set_object(M, Set, Obj).
vn_mod(M, Fn, Obj) :- ensure_trans(M), M:'$vn_modt'(Fn, Set), set_object(M, Set, Obj).
vn_ref(M, Fn, Obj) :- ensure_trans(M), M:'$vn_reft'(Fn, Set), set_object(M, Set, Obj).

%!  vn_modref_sets(+M, -FnSets, -ObjNames) is det.
%   FnSets pairs each function (fn_ name) with sets(ModT, ModD, RefT, RefD),
%   its transitive and direct sets as bit vectors; argument B+1 of the term
%   ObjNames is the name (vn_object_name/2) of the object of bit B.
vn_modref_sets(M, FnSets, ObjNames) :-
    ensure_trans(M),
    findall(Fn-sets(MT, MD, RT, RD),
            ( M:'$vn_modt'(Fn, MT), M:'$vn_modd'(Fn, MD),
              M:'$vn_reft'(Fn, RT), M:'$vn_refd'(Fn, RD) ),
            FnSets),
    findall(B-Name, ( M:'$vn_mr_obj'(B, O), vn_object_name(O, Name) ), BNs0),
    keysort(BNs0, BNs), pairs_values(BNs, Names),
    ObjNames =.. [names|Names].

set_object(M, Set, Obj) :-
    (   nonvar(Obj)
    ->  M:'$vn_mr_obj'(B, Obj), Set /\ (1 << B) =\= 0
    ;   bits(Set, Bs), member(B, Bs), M:'$vn_mr_obj'(B, Obj)
    ).

bits(0, []) :- !.
bits(S, [I|Is]) :- I is lsb(S), S1 is S xor (1 << I), bits(S1, Is).

ensure_direct(M) :-
    (   current_predicate(M:'$vn_modref_done'/0)
    ->  true
    ;   vn_pointsto(M),
        dynamic(M:'$vn_modd'/2), dynamic(M:'$vn_refd'/2), dynamic(M:'$vn_mr_obj'/2),
        findall(Fn-(Mod-Ref), direct_sets(M, Fn, Mod, Ref), FSs),
        findall(O, ( member(_-(Mod-Ref), FSs), ( member(O, Mod) ; member(O, Ref) ) ), Os0),
        sort(Os0, Os),
        length(Os, NO), numlist(1, NO, Is),
        pairs_keys_values(OIs, Os, Is),
        list_to_assoc(OIs, Index),
        forall(member(O-I, OIs), ( B is I - 1, assertz(M:'$vn_mr_obj'(B, O)) )),
        forall(member(Fn-(Mod-Ref), FSs),
               (   set_bits(Mod, Index, MB), set_bits(Ref, Index, RB),
                   assertz(M:'$vn_modd'(Fn, MB)),
                   assertz(M:'$vn_refd'(Fn, RB))
               )),
        assertz(M:'$vn_modref_done')
    ).

set_bits(Os, Index, Set) :-
    foldl(add_bit(Index), Os, 0, Set).
add_bit(Index, O, S0, S) :- get_assoc(O, Index, I), S is S0 \/ (1 << (I - 1)).

direct_sets(M, Fn, Mod, Ref) :-
    M:func(F, Fn, formals(Fs), locals(Ls), _),
    findall(A-O, access(M, F, A, O), Ps),
    own(M, Fs, Ls, Own),
    collect(w, Ps, Own, Mod), collect(r, Ps, Own, Ref).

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

% Transitive sets: over the call graph's strongly connected components,
% callees first, Set(C) = the direct sets of C's functions + Set(D) for every
% component D that a function of C calls.
ensure_trans(M) :-
    (   current_predicate(M:'$vn_modref_trans_done'/0)
    ->  true
    ;   ensure_direct(M),
        dynamic(M:'$vn_modt'/2), dynamic(M:'$vn_reft'/2),
        findall(Fn, M:func(_, Fn, _, _, _), Fns0), sort(Fns0, Fns),
        length(Fns, N), numlist(1, N, Is),
        pairs_keys_values(FIs, Fns, Is), list_to_assoc(FIs, Index),
        findall(I-J, ( vn_call_edge(M, A, B, _), get_assoc(A, Index, I), get_assoc(B, Index, J) ), Es),
        length(Rl, N), numlist(1, N, Rl), Rep =.. [rep|Rl],
        successor_array(N, Es, Succ),
        vn_components(N, Succ, Rep, Comps),
        FnA =.. [fns|Fns],
        length(CL, N), CompOf =.. [comp|CL],          % component number of each node
        length(ML, N), ModC =.. [mod|ML], length(RL, N), RefC =.. [ref|RL],
        foldl(component_sets(M, FnA, Succ, CompOf, ModC, RefC), Comps, 1, _),
        forall(( between(1, N, I), arg(I, CompOf, C) ),
               (   arg(I, FnA, Fn), arg(C, ModC, MS), arg(C, RefC, RS),
                   assertz(M:'$vn_modt'(Fn, MS)), assertz(M:'$vn_reft'(Fn, RS))
               )),
        assertz(M:'$vn_modref_trans_done')
    ).

successor_array(N, Es, Succ) :-
    length(L, N), maplist(=([]), L), Succ =.. [succ|L],
    keysort(Es, Sorted), group_pairs_by_key(Sorted, Groups),
    forall(member(K-Vs, Groups), nb_setarg(K, Succ, Vs)).

% A component's sets, from its functions' direct sets and the sets of the
% components its functions call (numbered before it). The arrays are bound
% once per argument: CompOf(I) is the number of I's component, ModC(C) and
% RefC(C) the sets of component C.
component_sets(M, FnA, Succ, CompOf, ModC, RefC, Comp, C, C1) :-
    C1 is C + 1,
    maplist(in_component(CompOf, C), Comp),
    foldl(member_sets(M, FnA, Succ, CompOf, ModC, RefC, C), Comp, 0-0, MS-RS),
    arg(C, ModC, MS), arg(C, RefC, RS).

in_component(CompOf, C, I) :- arg(I, CompOf, C).

member_sets(M, FnA, Succ, CompOf, ModC, RefC, C, I, M0-R0, M1-R1) :-
    arg(I, FnA, Fn),
    (   M:'$vn_modd'(Fn, MD) -> true ; MD = 0 ),
    (   M:'$vn_refd'(Fn, RD) -> true ; RD = 0 ),
    arg(I, Succ, Js),
    foldl(callee_sets(CompOf, ModC, RefC, C), Js, MD-RD, MC-RC),
    M1 is M0 \/ MC, R1 is R0 \/ RC.

callee_sets(CompOf, ModC, RefC, C, J, M0-R0, M1-R1) :-
    arg(J, CompOf, D),
    (   D == C
    ->  M1 = M0, R1 = R0
    ;   arg(D, ModC, MS), arg(D, RefC, RS),
        M1 is M0 \/ MS, R1 is R0 \/ RS
    ).

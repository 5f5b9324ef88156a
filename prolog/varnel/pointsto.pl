:- module(varnel_pointsto,
          [ vn_pointsto/1,       % +M                 run the analysis (once)
            vn_points_to/3,      % +M, ?Loc, ?Obj     location Loc may hold the address of Obj
            vn_expr_points_to/3, % +M, +E, ?Obj       expression E may evaluate to the address of Obj
            vn_call_site/4,      % +M, ?S, ?F, ?Kind  call statement S in function F; Kind direct/indirect
            vn_call_target/3,    % +M, ?S, ?Callee    call statement S may call Callee (an fn_ name)
            vn_object_name/2,    % +Obj, -Text
            vn_lvalue_loc/3      % +M, +E, -Loc       locations an lvalue expression denotes
          ]).
/** <module> Inclusion-based (Andersen-style) points-to analysis

Abstract locations:
  - v(Name)        a variable (its whole storage: indexing is not told apart);
  - fld(F)         field F of every struct and union (field-based), or
    fld(F, Comp)   field F of Comp = struct(Tag) | union(Tag), when the detail
                   file's field_owner/4 names the owner;
  - h(S)           the memory allocated by call statement S (malloc, calloc,
                   realloc, strdup and the like);
  - fn(Name)       a function; its address is the function itself.

The analysis is flow- and context-insensitive. The facts keep no casts, so
every value may carry addresses: copies, pointer arithmetic (add, sub and the
bitwise and/or/xor) pass them on; comparisons and the other operators do not.
An expression of array type denotes its own address; with the detail file
expr_type/2 says which expressions have one, without it an array is a
variable or field that some access indexes directly (a[i], s.f[i]).
Calls pass arguments to formals (extra arguments of a variadic function to
one node per function, which va_arg reads) and return values back; calls
through pointers do so for every function the pointer may hold, discovered
while solving. Library functions without a body: allocation makes an object
per call statement, functions returning their first argument (strcpy, memcpy,
strchr, ...) return it, memcpy and memmove copy the contents; others have no
effect.

Solving: constraints over integer nodes, difference propagation with a work
list, sets as ordered lists in a compound term used as a mutable array
(setarg/3). Results are kept in the program's module.
*/

:- use_module(load).
:- use_module(program).
:- use_module(library(lists)).
:- use_module(library(ordsets)).
:- use_module(library(pairs)).
:- use_module(library(apply)).

%!  vn_pointsto(+M) is det.
vn_pointsto(M) :-
    (   current_predicate(M:'$vn_pt_done'/0)
    ->  true
    ;   cleanup(M),
        nb_setval(vn_nodes, 0),
        gen(M, Cons),
        nb_getval(vn_nodes, N),
        solve(M, N, Cons),
        assertz(M:'$vn_pt_done')
    ).

cleanup(M) :-
    forall(member(P, ['$vn_id'/3, '$vn_key'/2, '$vn_pts'/2, '$vn_site'/4, '$vn_array'/1,
                      '$vn_fp'/2, '$vn_obj'/2, '$vn_taken'/1]),
           ( P = Nm/A, functor(H, Nm, A), dynamic(M:P), retractall(M:H) )).

%  Node numbering. '$vn_id'(Atom, Kind, Id): Atom first so that lookups hash on it.
node(M, Key, Id) :-
    key_parts(Key, A, K),
    (   M:'$vn_id'(A, K, Id0)
    ->  Id = Id0
    ;   nb_getval(vn_nodes, N0), Id is N0 + 1, nb_setval(vn_nodes, Id),
        assertz(M:'$vn_id'(A, K, Id)),
        assertz(M:'$vn_key'(Id, Key))
    ).

key_parts(v(N), N, v).
key_parts(fld(F), F, f).
key_parts(fld(F, C), F, c(C)).
key_parts(h(S), S, h).
key_parts(fn(N), N, fn).
key_parts(e(E), E, e).       % value of expression E
key_parts(ret(F), F, ret).   % value returned by function F
key_parts(va(F), F, va).     % extra arguments of variadic function F
key_parts(t(S, I), S, t(I)). % temporaries of call statement S

lookup(M, Key, Id) :- key_parts(Key, A, K), M:'$vn_id'(A, K, Id).

% ---------------------------------------------------------------------
% Constraint generation. Cons = c(Copies, Loads, Stores, Bases, Calls):
%   copy A-B: pts(B) >= pts(A); load P-B: pts(B) >= pts(o) for o in pts(P);
%   store P-A: pts(o) >= pts(A) for o in pts(P); base N-O: O in pts(N);
%   call FP-Site: for every function in pts(FP), bind Site.

gen(M, c(Copies, Loads, Stores, Bases, Calls)) :-
    arrays(M),
    functions(M),
    findall(C, stmt_cons(M, C), Cs0),
    findall(C, expr_cons(M, C), Ce),
    % functions whose address is taken somewhere
    dynamic(M:'$vn_taken'/1), retractall(M:'$vn_taken'(_)),
    forall(distinct(O, ( ( member(base(_, O), Cs0) ; member(base(_, O), Ce) ),
                         M:'$vn_key'(O, fn(Name)) )),
           assertz(M:'$vn_taken'(Name))),
    findall(base(O, O), M:'$vn_key'(O, fn(_)), Cf),   % *f is f
    append([Cs0, Ce, Cf], Cs),
    partition_cons(Cs, Copies, Loads, Stores, Bases, Calls).

partition_cons([], [], [], [], [], []).
partition_cons([C|Cs], Co, Lo, St, Ba, Ca) :-
    (   C = copy(A, B) -> Co = [A-B|Co1], partition_cons(Cs, Co1, Lo, St, Ba, Ca)
    ;   C = load(A, B) -> Lo = [A-B|Lo1], partition_cons(Cs, Co, Lo1, St, Ba, Ca)
    ;   C = store(A, B) -> St = [A-B|St1], partition_cons(Cs, Co, Lo, St1, Ba, Ca)
    ;   C = base(A, B) -> Ba = [A-B|Ba1], partition_cons(Cs, Co, Lo, St, Ba1, Ca)
    ;   C = call(A, B) -> Ca = [A-B|Ca1], partition_cons(Cs, Co, Lo, St, Ba, Ca1)
    ).

% Locations that are arrays: their expressions denote their address.
arrays(M) :-
    dynamic(M:'$vn_array'/1),
    forall(( M:expr(E, K), array_in(M, E, K, L) ),
           ( M:'$vn_array'(L) -> true ; assertz(M:'$vn_array'(L)) )).

array_in(_, _, variable(N, [idx(_)|_]), v(N)).
array_in(M, E, K, L) :-
    ( K = variable(_, Offs) ; K = deref(_, Offs) ),
    nextto(field(F), idx(_), Offs),
    nth1(I, Offs, field(F)),
    field_key_at(M, E, I, F, L).

% Field location of the Pos-th offset (field F) of expression E.
field_key_at(M, E, Pos, F, Key) :-
    (   nonvar(E), M:field_owner(E, Pos, F, Comp)
    ->  Key = fld(F, Comp)
    ;   Key = fld(F)
    ).

% Per defined function: its fn object knows its formals, variadic node and
% return node. '$vn_fn'(Obj, Formals, Va, Ret).
functions(M) :-
    dynamic(M:'$vn_fn'/4), retractall(M:'$vn_fn'(_, _, _, _)),
    forall(M:func(_, Name, formals(Fs), _, _),
           (   node(M, fn(Name), O),
               maplist(formal_node(M), Fs, Ns),
               node(M, va(Name), Va), node(M, ret(Name), R),
               assertz(M:'$vn_fn'(O, Ns, Va, R))
           )).

formal_node(M, V, N) :- M:var(V, Name), node(M, v(Name), N).

% Value node of expression E, or none when E cannot carry an address.
val(M, E, N) :-
    (   M:'$vn_val'(E, N0)
    ->  N = N0
    ;   M:expr(E, K), val_kind(M, E, K, N0),
        assertz(M:'$vn_val'(E, N0)),
        N = N0
    ).

val_kind(M, E, variable(Name, Offs), N) :- !,
    var_loc(M, E, Name, Offs, L),
    node(M, L, LN),
    (   array_expr(M, E, L)
    ->  node(M, e(E), N), assertz(M:'$vn_extra'(base(N, LN))), assertz(M:'$vn_extra'(copy(LN, N)))
    ;   N = LN
    ).
val_kind(M, E, deref(P, Offs), N) :- !,
    (   last_field(M, E, Offs, L)
    ->  node(M, L, LN),
        (   array_expr(M, E, L)
        ->  node(M, e(E), N), assertz(M:'$vn_extra'(base(N, LN))), assertz(M:'$vn_extra'(copy(LN, N)))
        ;   N = LN
        )
    ;   val(M, P, PN),
        (   PN == none
        ->  N = none
        ;   node(M, e(E), N), assertz(M:'$vn_extra'(load(PN, N)))
        )
    ).
val_kind(M, E, addrof(X), N) :- !,
    M:expr(X, XK),
    (   XK = variable(Name, Offs)
    ->  var_loc(M, X, Name, Offs, L), node(M, L, LN),
        node(M, e(E), N), assertz(M:'$vn_extra'(base(N, LN)))
    ;   XK = deref(P, Offs)
    ->  (   last_field(M, X, Offs, L)
        ->  node(M, L, LN), node(M, e(E), N), assertz(M:'$vn_extra'(base(N, LN)))
        ;   val(M, P, N)
        )
    ;   N = none
    ).
val_kind(M, E, K, N) :-
    compound(K), compound_name_arguments(K, Op, [A, B]),
    memberchk(Op, [add, sub, bitand, bitor, bitxor]), !,
    val(M, A, NA), val(M, B, NB),
    (   NA == none -> N = NB
    ;   NB == none -> N = NA
    ;   node(M, e(E), N),
        assertz(M:'$vn_extra'(copy(NA, N))), assertz(M:'$vn_extra'(copy(NB, N)))
    ).
val_kind(_, _, _, none).

% The location a variable expression names.
var_loc(M, E, Name, Offs, L) :-
    (   last_field(M, E, Offs, L0)
    ->  L = L0
    ;   atom_concat(fn_, _, Name), Offs == []
    ->  L = fn(Name)
    ;   L = v(Name)
    ).

% The location of the last field of an offset list (indexes after it fold in).
last_field(M, E, Offs, L) :-
    last_field_pos(Offs, 1, 0, none, Pos, F),
    F \== none,
    field_key_at(M, E, Pos, F, L).

last_field_pos([], _, P, F, P, F).
last_field_pos([O|Os], I, P0, F0, P, F) :-
    I1 is I + 1,
    (   O = field(G) -> last_field_pos(Os, I1, I, G, P, F)
    ;   last_field_pos(Os, I1, P0, F0, P, F)
    ).

array_expr(M, E, L) :-
    (   M:'$vn_array'(L) -> true
    ;   M:expr_type(E, T), unrolled(M, T, array(_, _))
    ).

unrolled(M, T, U) :- unrolled(M, T, U, 10).
unrolled(M, T, U, D) :-
    (   D =< 0 -> U = T
    ;   T = const(T1) -> D1 is D - 1, unrolled(M, T1, U, D1)
    ;   T = volatile(T1) -> D1 is D - 1, unrolled(M, T1, U, D1)
    ;   T = restrict(T1) -> D1 is D - 1, unrolled(M, T1, U, D1)
    ;   T = named(Td), M:typedef(Td, T1) -> D1 is D - 1, unrolled(M, T1, U, D1)
    ;   U = T
    ).

% Where an lvalue writes: direct(LocNode), store(PointerNode) or none.
lv_target(M, E, T) :-
    M:expr(E, K),
    (   K = variable(Name, Offs)
    ->  var_loc(M, E, Name, Offs, L), node(M, L, N), T = direct(N)
    ;   K = deref(P, Offs)
    ->  (   last_field(M, E, Offs, L)
        ->  node(M, L, N), T = direct(N)
        ;   val(M, P, PN),
            ( PN == none -> T = none ; T = store(PN) )
        )
    ;   T = none
    ).

%!  vn_lvalue_loc(+M, +E, -Loc) is nondet.
%   Abstract locations that lvalue expression E may denote (after solving).
vn_lvalue_loc(M, E, Loc) :-
    vn_pointsto(M),
    lv_target(M, E, T),
    (   T = direct(N) -> M:'$vn_key'(N, Loc)
    ;   T = store(P) -> M:'$vn_pts'(P, Set), set_member(M, Set, O), M:'$vn_key'(O, Loc)
    ).

assign_cons(M, Lhs, VN, C) :-
    VN \== none,
    lv_target(M, Lhs, T),
    (   T = direct(N) -> C = copy(VN, N)
    ;   T = store(P) -> C = store(P, VN)
    ).

stmt_cons(M, C) :-
    dynamic(M:'$vn_val'/2), retractall(M:'$vn_val'(_, _)),
    dynamic(M:'$vn_extra'/1), retractall(M:'$vn_extra'(_)),
    M:stmt(S, K),
    kind_cons(M, S, K, C).

expr_cons(M, C) :- retract(M:'$vn_extra'(C)).

kind_cons(M, _, assign(L, R), C) :-
    val(M, R, VN), assign_cons(M, L, VN, C).
kind_cons(M, S, return(E), copy(VN, RN)) :-
    val(M, E, VN), VN \== none,
    vn_func_of_stmt(M, S, F), M:func(F, Name, _, _, _),
    lookup(M, ret(Name), RN).
kind_cons(M, S, call(Res, Callee, Args), C) :-
    vn_func_of_stmt(M, S, F), !,       % calls in no function are dead code
    M:expr(Callee, CK),
    (   CK = variable(Name, []), atom_concat(fn_, _, Name)
    ->  assertz(M:'$vn_site'(S, F, direct, Name)),
        direct_call_cons(M, S, Name, Res, Args, C)
    ;   (   CK = deref(P, [])
        ->  val(M, P, FP)
        ;   val(M, Callee, FP)
        ),
        FP \== none,
        assertz(M:'$vn_site'(S, F, indirect, FP)),
        maplist(val(M), Args, ANs),
        (   Res == none -> RT = none ; lv_target(M, Res, RT) ),
        C = call(FP, site(S, ANs, RT))
    ).

direct_call_cons(M, S, Name, Res, Args, C) :-
    (   lookup(M, fn(Name), O), M:'$vn_fn'(O, Formals, Va, Ret)
    ->  (   bind_args(M, Args, Formals, Va, C)
        ;   Res \== none, assign_cons(M, Res, Ret, C)
        )
    ;   vn_c_name(Name, CName),
        library_cons(M, S, CName, Res, Args, C)
    ).

bind_args(M, Args, Formals, Va, copy(AN, FN)) :-
    nth1(I, Args, A),
    val(M, A, AN), AN \== none,
    (   nth1(I, Formals, FN0) -> FN = FN0 ; FN = Va ).

% Library functions without a body.
library_cons(M, S, Fn, Res, _, C) :-
    alloc_function(Fn), Res \== none,
    node(M, t(S, 0), T), node(M, h(S), H),
    (   C = base(T, H)
    ;   assign_cons(M, Res, T, C)
    ).
library_cons(M, S, Fn, Res, [A|_], C) :-
    memberchk(Fn, [realloc, reallocarray]), Res \== none,
    val(M, A, AN), AN \== none,
    node(M, t(S, 0), T), node(M, t(S, 1), T1),
    (   C = copy(AN, T)            % the block may stay where it was
    ;   C = load(AN, T1)           % its contents move to the new block
    ;   C = store(T, T1)
    ).
library_cons(M, _, Fn, Res, [A|_], C) :-
    returns_first_arg(Fn), Res \== none,
    val(M, A, AN), AN \== none,
    assign_cons(M, Res, AN, C).
library_cons(M, S, Fn, _, [D, Src|_], C) :-
    memberchk(Fn, [memcpy, memmove, '__builtin_memcpy', '__builtin_memmove']),
    val(M, D, DN), val(M, Src, SN), DN \== none, SN \== none,
    node(M, t(S, 2), T),
    ( C = load(SN, T) ; C = store(DN, T) ).
% va_arg(ap, size, &dest) reads the current function's extra arguments.
library_cons(M, S, '__builtin_va_arg', _, [_, _, D|_], C) :-
    val(M, D, DN), DN \== none,
    vn_func_of_stmt(M, S, F), M:func(F, Name, _, _, _),
    lookup(M, va(Name), VA),
    C = store(DN, VA).

alloc_function(F) :-
    memberchk(F, [malloc, calloc, realloc, reallocarray, strdup, strndup, valloc,
                  aligned_alloc, memalign, posix_memalign, alloca, '__builtin_alloca',
                  '__builtin_malloc', '__builtin_calloc', '__builtin_strdup',
                  '__builtin_strndup', '__strdup', mmap]).

returns_first_arg(F) :-
    memberchk(F, [memcpy, memmove, memset, strcpy, strncpy, strcat, strncat, stpcpy,
                  strchr, strrchr, strstr, strpbrk, memchr, memrchr, rawmemchr, strtok,
                  strtok_r, strchrnul, strcasestr, '__builtin_memcpy', '__builtin_memmove',
                  '__builtin_memset', '__builtin_strcpy', '__builtin_strchr', '__builtin_strcat',
                  '__builtin_strncpy', '__builtin_stpcpy', '__builtin_strrchr', '__builtin_strstr']).

% ---------------------------------------------------------------------
% Solving.

solve(M, N, c(Copies, Loads, Stores, Bases0, Calls)) :-
    % objects (what sets hold) get small numbers of their own: sets are
    % bit vectors in unbounded integers
    sort(Bases0, Bases),
    findall(O, member(_-O, Bases), Os0), sort(Os0, Os),
    length(Os, NO),
    empty_array(NO, 0, ObjNode),
    dynamic(M:'$vn_obj'/2), retractall(M:'$vn_obj'(_, _)),
    foldl(number_object(M, ObjNode), Os, 0, _),
    empty_array(N, 0, Pts),
    empty_array(N, 0, Pend),
    group_into(N, Copies, Succ0), sort_args(N, Succ0, Succ),
    group_into(N, Loads, LoadA),
    group_into(N, Stores, StoreA),
    group_into(N, Calls, CallA),
    fn_array(M, N, FnA),
    G = g(Pts, Succ, LoadA, StoreA, CallA, FnA, Pend, ObjNode),
    findall(K-Bit, (member(K-O, Bases), M:'$vn_obj'(O, I), Bit is 1 << I), KBs),
    group_pairs_by_key(KBs, BG),
    foldl(init_base(G), BG, [], W0),
    run(W0, [], G),
    forall(between(1, N, I),
           (   arg(I, Pts, Set), Set =\= 0
           ->  assertz(M:'$vn_pts'(I, Set))
           ;   true
           )).

% The nodes of the objects in a stored set.
set_member(M, Set, Node) :-
    bits_idx(Set, Is),
    member(I, Is),
    M:'$vn_obj'(Node, I).

bits_idx(0, []) :- !.
bits_idx(S, [I|Is]) :- I is lsb(S), S1 is S xor (1 << I), bits_idx(S1, Is).

number_object(M, ObjNode, O, I, I1) :-
    assertz(M:'$vn_obj'(O, I)), I1 is I + 1, A is I + 1, nb_setarg(A, ObjNode, O).

init_base(G, K-Bits, W0, W) :- foldl(bit_or, Bits, 0, Set), push(K, Set, G, W0, W).
bit_or(B, S0, S) :- S is S0 \/ B.

% The nodes of the objects in a set.
bits_nodes(0, _, []) :- !.
bits_nodes(S, ObjNode, [N|Ns]) :-
    I is lsb(S), A is I + 1, arg(A, ObjNode, N),
    S1 is S xor (1 << I),
    bits_nodes(S1, ObjNode, Ns).

empty_array(N, V, A) :- length(L, N), maplist(=(V), L), A =.. [a|L].

group_into(N, Pairs, A) :-
    empty_array(N, [], A),
    keysort(Pairs, Sorted), group_pairs_by_key(Sorted, Groups),
    forall(member(K-Vs, Groups), nb_setarg(K, A, Vs)).

sort_args(N, A, A) :-
    forall(between(1, N, I), ( arg(I, A, L), sort(L, S), nb_setarg(I, A, S) )).

fn_array(M, N, A) :-
    empty_array(N, -, A),
    forall(M:'$vn_fn'(O, Fs, Va, R), nb_setarg(O, A, f(Fs, Va, R))).

% Work list in rounds: a node waits once, with the union of what reached it
% since it was last processed (its pending set, 0 while it is not waiting).
run([], Next, G) :- !,
    (   Next == [] -> true ; run(Next, [], G) ).
run([N|Ns], Next0, G) :-
    arg(7, G, Pend), arg(N, Pend, D), nb_setarg(N, Pend, 0),
    prop(N, D, G, Next0, Next),
    run(Ns, Next, G).

push(Y, D, G, W0, W) :-
    arg(7, G, Pend), arg(Y, Pend, P),
    (   P =:= 0
    ->  nb_setarg(Y, Pend, D), W = [Y|W0]
    ;   P1 is P \/ D, nb_setarg(Y, Pend, P1), W = W0
    ).

prop(N, D, G, W0, W) :-
    G = g(Pts, Succ, LoadA, StoreA, CallA, _, _, ObjNode),
    arg(N, Pts, Old),
    New is D /\ \ Old,
    (   New =:= 0
    ->  W = W0
    ;   All is Old \/ New,
        nb_setarg(N, Pts, All),
        arg(N, Succ, Ss), push_all(Ss, New, G, W0, W1),
        arg(N, LoadA, Ls), arg(N, StoreA, Sts), arg(N, CallA, Cs),
        (   Ls == [], Sts == [], Cs == []
        ->  W = W1
        ;   bits_nodes(New, ObjNode, NewNodes),
            loads(Ls, NewNodes, G, W1, W2),
            stores(Sts, NewNodes, G, W2, W3),
            calls(Cs, NewNodes, G, W3, W)
        )
    ).

push_all([], _, _, W, W).
push_all([S|Ss], D, G, W0, W) :- push(S, D, G, W0, W1), push_all(Ss, D, G, W1, W).

loads([], _, _, W, W).
loads([B|Bs], Os, G, W0, W) :- edges_from(Os, B, G, W0, W1), loads(Bs, Os, G, W1, W).

edges_from([], _, _, W, W).
edges_from([O|Os], B, G, W0, W) :- add_edge(O, B, G, W0, W1), edges_from(Os, B, G, W1, W).

stores([], _, _, W, W).
stores([A|As], Os, G, W0, W) :- edges_to(Os, A, G, W0, W1), stores(As, Os, G, W1, W).

edges_to([], _, _, W, W).
edges_to([O|Os], A, G, W0, W) :- add_edge(A, O, G, W0, W1), edges_to(Os, A, G, W1, W).

add_edge(X, Y, G, W0, W) :-
    G = g(Pts, Succ, _, _, _, _, _, _),
    arg(X, Succ, S0),
    (   ord_memberchk(Y, S0)
    ->  W = W0
    ;   ord_add_element(S0, Y, S1), nb_setarg(X, Succ, S1),
        arg(X, Pts, P),
        ( P =:= 0 -> W = W0 ; push(Y, P, G, W0, W) )
    ).

calls([], _, _, W, W).
calls([Site|Cs], Os, G, W0, W) :- bind_site(Os, Site, G, W0, W1), calls(Cs, Os, G, W1, W).

bind_site([], _, _, W, W).
bind_site([O|Os], Site, G, W0, W) :-
    arg(6, G, FnA),
    arg(O, FnA, Info),
    (   Info = f(Formals, Va, Ret)
    ->  Site = site(_, Args, RT),
        bind_actuals(Args, Formals, Va, G, W0, W1),
        bind_result(RT, Ret, G, W1, W2)
    ;   W2 = W0
    ),
    bind_site(Os, Site, G, W2, W).

bind_actuals([], _, _, _, W, W).
bind_actuals([A|As], Fs, Va, G, W0, W) :-
    (   Fs = [F|Fs1] -> true ; F = Va, Fs1 = [] ),
    (   A == none -> W1 = W0 ; add_edge(A, F, G, W0, W1) ),
    bind_actuals(As, Fs1, Va, G, W1, W).

bind_result(none, _, _, W, W).
bind_result(direct(X), Ret, G, W0, W) :- add_edge(Ret, X, G, W0, W).
bind_result(store(P), Ret, G, W0, W) :-
    G = g(Pts, _, _, StoreA, _, _, _, ObjNode),
    arg(P, StoreA, L),
    (   memberchk(Ret, L)
    ->  W = W0
    ;   nb_setarg(P, StoreA, [Ret|L]),
        arg(P, Pts, Set), bits_nodes(Set, ObjNode, Os),
        edges_to(Os, Ret, G, W0, W)
    ).

% ---------------------------------------------------------------------
% Queries.

%!  vn_points_to(+M, ?Loc, ?Obj) is nondet.
vn_points_to(M, Loc, Obj) :-
    vn_pointsto(M),
    (   nonvar(Loc) -> lookup(M, Loc, N) ; true ),
    M:'$vn_pts'(N, Set),
    M:'$vn_key'(N, Loc),
    is_location(Loc),
    set_member(M, Set, O),
    M:'$vn_key'(O, Obj).

is_location(v(_)).
is_location(fld(_)).
is_location(fld(_, _)).
is_location(h(_)).

%!  vn_expr_points_to(+M, +E, ?Obj) is nondet.
vn_expr_points_to(M, E, Obj) :-
    vn_pointsto(M),
    M:'$vn_val'(E, N), N \== none,
    M:'$vn_pts'(N, Set),
    set_member(M, Set, O),
    M:'$vn_key'(O, Obj).

%!  vn_call_site(+M, ?S, ?F, ?Kind) is nondet.
vn_call_site(M, S, F, Kind) :-
    vn_pointsto(M),
    M:'$vn_site'(S, F, Kind, _).

%!  vn_call_target(+M, ?S, ?Callee) is nondet.
%   Callee is the fn_ name of a function call statement S may call. A call
%   through a pointer that holds no known function (its value comes from code
%   the facts lack: a function the translator gave up, the C library) may
%   call any function whose address is taken.
vn_call_target(M, S, Callee) :-
    vn_pointsto(M),
    M:'$vn_site'(S, _, Kind, X),
    (   Kind == direct
    ->  Callee = X
    ;   findall(C, ( M:'$vn_pts'(X, Set), set_member(M, Set, O), M:'$vn_key'(O, fn(C)) ), Cs),
        (   Cs == []
        ->  M:'$vn_taken'(Callee)       % no known target: any function whose address is taken
        ;   member(Callee, Cs)
        )
    ).

%!  vn_object_name(+Obj, -Text) is det.
%   A readable name: variables and functions by C name, fields as F or
%   Tag.F, allocation sites as heap@S.
vn_object_name(v(N), T) :- !, vn_c_name(N, T).
vn_object_name(fn(N), T) :- !, vn_c_name(N, T).
vn_object_name(fld(F), T) :- !, format(atom(T), '.~w', [F]).
vn_object_name(fld(F, C), T) :- !, C =.. [_, Tag], format(atom(T), '~w.~w', [Tag, F]).
vn_object_name(h(S), T) :- !, format(atom(T), 'heap@~w', [S]).
vn_object_name(X, T) :- format(atom(T), '~w', [X]).

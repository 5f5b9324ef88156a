:- module(varnel_pointsto,
          [ vn_pointsto/1,       % +M                 run the analysis (once)
            vn_points_to/3,      % +M, ?Loc, ?Obj     location Loc may hold the address of Obj
            vn_expr_points_to/3, % +M, +E, ?Obj       expression E may evaluate to the address of Obj
            vn_call_site/4,      % +M, ?S, ?F, ?Kind  call statement S in function F; Kind direct/indirect
            vn_call_target/3,    % +M, ?S, ?Callee    call statement S may call Callee (an fn_ name)
            vn_call_external/2,  % +M, ?S             the pointer called at S may come from outside
            vn_taken_function/2, % +M, ?Fn            Fn's address is taken somewhere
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
  - fn(Name)       a function; its address is the function itself;
  - external       whatever comes from outside the program: values returned
                   by library functions (those without a body and not
                   modelled below) and read through such values.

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
strchr, ...) return it, memcpy and memmove copy the contents; others return
external and have no other effect.

A statement record shared by two functions (the translator shares equal
records; one body included twice under two names) is a call site of each.

Solving: the constraints are built over keys (the terms above and the
values of expressions e(E), returns ret(F), variadic arguments va(F) and
temporaries t(S, I)), then the keys are numbered. Sets are bit vectors in
unbounded integers over the objects; a work list in rounds propagates only
what is new at a node (difference propagation); between rounds, once the
copy graph has grown by a tenth, its strongly connected components are
collapsed into one node each (as wave propagation does). Collapsing a
cycle changes no set: every node of a cycle ends with the same one.
*/

:- use_module(load).
:- use_module(program).
:- use_module(library(lists)).
:- use_module(library(ordsets)).
:- use_module(library(pairs)).
:- use_module(library(apply)).
:- use_module(library(assoc)).
:- use_module(library(record)).

% Derived relations kept in the program's module M:
%   '$vn_node'(Id, Key)          node numbering
%   '$vn_id'(Atom, Kind, Id)     the same, hashed on the key's atom
%   '$vn_val'(E, Key)            value key of expression E, or none
%   '$vn_site'(S, F, Kind, X)    call statement S in function F; X the callee's
%                                fn_ name (direct) or the pointer's key (indirect)
%   '$vn_pts'(Id, Set)           solved set of node Id (representatives' sets
%                                copied to every member of a collapsed cycle)
%   '$vn_obj'(Id, Bit)           bit of object node Id in the sets
%   '$vn_taken'(Name)            functions whose address is taken
%   '$vn_array'(Loc)             locations some access indexes directly
derived(['$vn_node'/2, '$vn_id'/3, '$vn_val'/2, '$vn_site'/4, '$vn_pts'/2, '$vn_obj'/2,
         '$vn_taken'/1, '$vn_array'/1]).

%!  vn_pointsto(+M) is det.
vn_pointsto(M) :-
    (   current_predicate(M:'$vn_pt_done'/0)
    ->  true
    ;   derived(Ps),
        forall(member(P, Ps), ( P = N/A, functor(H, N, A), dynamic(M:P), retractall(M:H) )),
        arrays(M),
        sites(M),
        findall(C, constraint(M, C), Cs0),
        % every function named (also through a variable) points to itself
        findall(base(fn(Nm), fn(Nm)), ( member(C, Cs0), constraint_key(C, fn(Nm)) ), Cs1),
        append(Cs0, Cs1, Cs2),
        sort(Cs2, Cs),
        findall(Key-fnode(Fs, va(Name), ret(Name)), function_node(M, Name, Key, Fs), FnNodes),
        number_keys(M, Cs, FnNodes, Index, N),
        solve(M, N, Index, Cs, FnNodes),
        assertz(M:'$vn_pt_done')
    ).

lookup(M, Key, Id) :- key_parts(Key, A, K), M:'$vn_id'(A, K, Id).

key_parts(v(N), N, v).
key_parts(fld(F), F, f).
key_parts(fld(F, C), F, c(C)).
key_parts(h(S), S, h).
key_parts(fn(N), N, fn).
key_parts(external, external, x).
key_parts(e(E), E, e).       % value of expression E
key_parts(ret(F), F, ret).   % value returned by function F
key_parts(va(F), F, va).     % extra arguments of variadic function F
key_parts(t(S, I), S, t(I)). % temporaries of call statement S

% ---------------------------------------------------------------------
% Constraints, over keys:
%   copy(A, B)   pts(B) >= pts(A)
%   load(P, B)   pts(B) >= pts(o) for o in pts(P)
%   store(P, A)  pts(o) >= pts(A) for o in pts(P)
%   base(N, O)   O in pts(N)
%   call(FP, site(S, Args, Result))  for every function in pts(FP), bind the
%                arguments (keys or none) to its formals and its return to
%                Result (none, direct(Key) or store(PointerKey)).

% Locations that are arrays: their expressions denote their address.
arrays(M) :-
    forall(distinct(L, ( M:expr(E, K), array_in(M, E, K, L) )),
           assertz(M:'$vn_array'(L))).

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

% function_node(M, Name, fn(Name), FormalKeys): defined functions.
function_node(M, Name, fn(Name), Fs) :-
    M:func(_, Name, formals(Vs), _, _),
    findall(v(N), ( member(V, Vs), M:var(V, N) ), Fs).

function_info(M, Name, Formals, va(Name), ret(Name)) :-
    M:func(_, Name, formals(Vs), _, _), !,
    findall(v(N), ( member(V, Vs), M:var(V, N) ), Formals).

% Call sites: one per call statement and function it belongs to (calls in no
% function are dead code).
sites(M) :-
    forall(( M:stmt(S, call(_, Callee, _)), vn_func_of_stmt(M, S, F) ),
           (   site_callee(M, Callee, Kind, X),
               assertz(M:'$vn_site'(S, F, Kind, X))
           )).

site_callee(M, Callee, Kind, X) :-
    M:expr(Callee, CK),
    (   CK = variable(Name, []), atom_concat(fn_, _, Name)
    ->  Kind = direct, X = Name
    ;   CK = deref(P, [])
    ->  Kind = indirect, val(M, P, X)
    ;   Kind = indirect, val(M, Callee, X)
    ).

% Value key of expression E, or none when E cannot carry an address.
val(M, E, Key) :-
    (   M:'$vn_val'(E, Key0)
    ->  Key = Key0
    ;   M:expr(E, K),
        val_kind(M, E, K, Key0),
        assertz(M:'$vn_val'(E, Key0)),
        Key = Key0
    ).

val_kind(M, E, variable(Name, Offs), Key) :- !,
    var_loc(M, E, Name, Offs, L),
    (   array_expr(M, E, L) -> Key = e(E) ; Key = L ).
val_kind(M, E, deref(P, Offs), Key) :- !,
    (   last_field(M, E, Offs, L)
    ->  (   array_expr(M, E, L) -> Key = e(E) ; Key = L )
    ;   val(M, P, PK),
        (   PK == none -> Key = none ; Key = e(E) )
    ).
val_kind(M, E, addrof(X), Key) :- !,
    M:expr(X, XK),
    (   XK = variable(_, _)
    ->  Key = e(E)
    ;   XK = deref(P, Offs)
    ->  (   last_field(M, X, Offs, _)
        ->  Key = e(E)
        ;   val(M, P, Key)
        )
    ;   Key = none
    ).
val_kind(M, E, K, Key) :-
    arith(K, A, B), !,
    val(M, A, KA), val(M, B, KB),
    (   KA == none -> Key = KB
    ;   KB == none -> Key = KA
    ;   Key = e(E)
    ).
val_kind(_, _, _, none).

arith(K, A, B) :-
    compound(K), compound_name_arguments(K, Op, [A, B]),
    memberchk(Op, [add, sub, bitand, bitor, bitxor]).

% Constraints of an expression whose value is a node of its own, e(E).
expr_constraint(M, E, C) :-
    M:expr(E, K),
    (   K = variable(Name, Offs)
    ->  var_loc(M, E, Name, Offs, L),
        ( C = base(e(E), L) ; C = copy(L, e(E)) )
    ;   K = deref(P, Offs)
    ->  (   last_field(M, E, Offs, L)
        ->  ( C = base(e(E), L) ; C = copy(L, e(E)) )
        ;   val(M, P, PK), C = load(PK, e(E))
        )
    ;   K = addrof(X)
    ->  M:expr(X, XK),
        (   XK = variable(Name, Offs)
        ->  var_loc(M, X, Name, Offs, L)
        ;   XK = deref(_, Offs), last_field(M, X, Offs, L)
        ),
        C = base(e(E), L)
    ;   arith(K, A, B),
        ( val(M, A, V) ; val(M, B, V) ),
        C = copy(V, e(E))
    ).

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

% Where an lvalue writes: direct(LocKey), store(PointerKey) or none.
lv_target(M, E, T) :-
    M:expr(E, K),
    (   K = variable(Name, Offs)
    ->  var_loc(M, E, Name, Offs, L), T = direct(L)
    ;   K = deref(P, Offs)
    ->  (   last_field(M, E, Offs, L)
        ->  T = direct(L)
        ;   val(M, P, PK),
            ( PK == none -> T = none ; T = store(PK) )
        )
    ;   T = none
    ).

%!  vn_lvalue_loc(+M, +E, -Loc) is nondet.
%   Abstract locations that lvalue expression E may denote (after solving).
vn_lvalue_loc(M, E, Loc) :-
    vn_pointsto(M),
    lv_target(M, E, T),
    (   T = direct(Loc)
    ;   T = store(P), lookup(M, P, N), M:'$vn_pts'(N, Set),
        set_member(M, Set, O), M:'$vn_node'(O, Loc)
    ).

assign_constraint(M, Lhs, VK, C) :-
    VK \== none,
    lv_target(M, Lhs, T),
    (   T = direct(L) -> C = copy(VK, L)
    ;   T = store(P) -> C = store(P, VK)
    ).

% Every constraint of the program (with repeats).
constraint(M, C) :- M:stmt(S, K), stmt_constraint(M, S, K, C).
constraint(M, C) :- M:'$vn_val'(E, e(E)), expr_constraint(M, E, C).
constraint(M, base(fn(Name), fn(Name))) :- % the value of a function is itself
    M:func(_, Name, _, _, _).
constraint(_, base(external, external)).   % what it points to is outside too
constraint(M, base(K, external)) :- external_source(M, K).

% Values that may come from outside the program: the formals of main (or,
% in a program without one, of every function other files may call) and
% globals it declares but does not define (detail file only).
external_source(M, v(Name)) :-
    (   vn_entry_function(M, F)
    ->  M:func(F, _, formals(Vs), _, _)
    ;   M:func(F, _, formals(Vs), _, _), \+ M:storage(F, static)
    ),
    member(V, Vs), M:var(V, Name).
external_source(M, v(Name)) :-
    vn_has_detail(M),
    M:storage(V, extern), M:var(V, Name), atom_concat(global_, _, Name),
    \+ ( M:var(V2, Name), M:defined_in(V2, _) ).

% A library function's result may be a pointer: its type says so, or is
% unknown (no detail file).
may_return_pointer(M, Fn) :-
    atom_concat(fn_, Fn, Name),
    (   M:var(V, Name), M:var_type(V, T)
    ->  unrolled(M, T, func(R, _, _)), unrolled(M, R, RU), RU = ptr(_)
    ;   true
    ).

stmt_constraint(M, _, assign(L, R), C) :-
    val(M, R, VK), assign_constraint(M, L, VK, C).
stmt_constraint(M, S, return(E), copy(VK, ret(Name))) :-
    val(M, E, VK), VK \== none,
    vn_func_of_stmt(M, S, F), M:func(F, Name, _, _, _).
stmt_constraint(M, S, call(Res, Callee, Args), C) :-
    M:'$vn_site'(S, _, _, _), !,
    site_callee(M, Callee, Kind, X),
    (   Kind == direct
    ->  direct_call_constraint(M, S, X, Res, Args, C)
    ;   X \== none,
        maplist(val(M), Args, AKs),
        (   Res == none -> RT = none ; lv_target(M, Res, RT) ),
        C = call(X, site(S, AKs, RT))
    ).

direct_call_constraint(M, S, Name, Res, Args, C) :-
    (   function_info(M, Name, Formals, Va, Ret)
    ->  (   nth1(I, Args, A), val(M, A, AK), AK \== none,
            ( nth1(I, Formals, FK) -> true ; FK = Va ),
            C = copy(AK, FK)
        ;   Res \== none, assign_constraint(M, Res, Ret, C)
        )
    ;   vn_c_name(Name, CName),
        library_constraint(M, S, CName, Res, Args, C)
    ).

% Library functions without a body.
library_constraint(M, S, Fn, Res, _, C) :-
    alloc_function(Fn), Res \== none,
    ( C = base(t(S, 0), h(S)) ; assign_constraint(M, Res, t(S, 0), C) ).
library_constraint(M, S, Fn, Res, _, C) :-       % a value the program did not make
    Res \== none,
    \+ alloc_function(Fn), \+ returns_first_arg(Fn), Fn \== '__builtin_va_arg',
    may_return_pointer(M, Fn),
    ( C = base(t(S, 3), external) ; assign_constraint(M, Res, t(S, 3), C) ).
library_constraint(M, S, Fn, Res, [A|_], C) :-
    memberchk(Fn, [realloc, reallocarray]), Res \== none,
    val(M, A, AK), AK \== none,
    (   C = copy(AK, t(S, 0))             % the block may stay where it was
    ;   C = load(AK, t(S, 1))             % its contents move to the new block
    ;   C = store(t(S, 0), t(S, 1))
    ).
library_constraint(M, _, Fn, Res, [A|_], C) :-
    returns_first_arg(Fn), Res \== none,
    val(M, A, AK), AK \== none,
    assign_constraint(M, Res, AK, C).
library_constraint(M, S, Fn, _, [D, Src|_], C) :-
    memberchk(Fn, [memcpy, memmove, '__builtin_memcpy', '__builtin_memmove']),
    val(M, D, DK), val(M, Src, SK), DK \== none, SK \== none,
    ( C = load(SK, t(S, 2)) ; C = store(DK, t(S, 2)) ).
% va_arg(ap, size, &dest) reads the current function's extra arguments.
library_constraint(M, S, '__builtin_va_arg', _, [_, _, D|_], store(DK, va(Name))) :-
    val(M, D, DK), DK \== none,
    vn_func_of_stmt(M, S, F), M:func(F, Name, _, _, _).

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
% Numbering: every key of the constraints and functions gets a node id.

number_keys(M, Cs, FnNodes, Index, N) :-
    foldl(constraint_keys, Cs, Ks0, []),
    foldl(fnode_keys, FnNodes, Ks1, []),
    append(Ks0, Ks1, Ks2),
    sort(Ks2, Keys),
    length(Keys, N),
    numlist(1, N, Ids),
    pairs_keys_values(KI, Keys, Ids),
    list_to_assoc(KI, Index),
    forall(member(K-I, KI),
           (   key_parts(K, A, Kind),
               assertz(M:'$vn_node'(I, K)),
               assertz(M:'$vn_id'(A, Kind, I))
           )).

constraint_keys(call(P, site(_, As, R)), [P|Ks0], Ks) :- !,
    exclude(==(none), As, As1),
    append(As1, Ks1, Ks0),
    (   R = direct(K) -> Ks1 = [K|Ks] ; R = store(K) -> Ks1 = [K|Ks] ; Ks1 = Ks ).
constraint_keys(C, [A, B|Ks], Ks) :- C =.. [_, A, B].

constraint_key(C, K) :- constraint_keys(C, Ks, []), member(K, Ks).

fnode_keys(K-fnode(Fs, Va, Ret), [K, Va, Ret|Ks0], Ks) :- append(Fs, Ks, Ks0).

% ---------------------------------------------------------------------
% Solving. The graph's mutable parts are arrays (compound terms) indexed by
% node id, updated with nb_setarg/nb_linkarg by the deterministic work loop
% only; a node's successors are an unsorted list, the edges made so far a
% hash set of keys From<<32+To (edge_set_add/3).

:- record graph(pts, pend, succ, loads, stores, calls, fns, objs, rep, counts, outside, seen).
:- record counts(edges:integer=0, edges_at_collapse:integer=0).



solve(M, N, Index, Cs, FnNodes) :-
    partition_constraints(Cs, Index, Copies, Loads, Stores, Bases, Calls),
    % objects (what sets hold) get small numbers of their own
    findall(O, member(_-O, Bases), Os0), sort(Os0, Os),
    forall(nth0(B, Os, O), assertz(M:'$vn_obj'(O, B))),
    Objs =.. [objs|Os],
    array(N, 0, Pts), array(N, 0, Pend),
    list_array(N, Copies, Succ), list_array(N, Loads, LoadA),
    list_array(N, Stores, StoreA), list_array(N, Calls, CallA),
    array(N, none, Fns),
    forall(member(K-fnode(Fs, Va, Ret), FnNodes),
           (   maplist(index_of(Index), [K, Va, Ret|Fs], [O, VaN, RetN|FNs]),
               nb_setarg(O, Fns, f(FNs, VaN, RetN))
           )),
    numlist(1, N, RepL), Rep =.. [rep|RepL],
    length(Copies, NE), make_counts([edges(NE)], Counts),
    (   get_assoc(external, Index, Outside) -> true ; Outside = 0 ),
    make_graph([pts(Pts), pend(Pend), succ(Succ), loads(LoadA), stores(StoreA),
                calls(CallA), fns(Fns), objs(Objs), rep(Rep), counts(Counts),
                outside(Outside), seen(Seen)], G),
    findall(K-Bit, ( member(K-O, Bases), M:'$vn_obj'(O, B), Bit is 1 << B ), KBs),
    keysort(KBs, KBs1), group_pairs_by_key(KBs1, BG),
    length(Copies, NC), Size0 is 1 << (msb(4 * NC + 1024) + 1),
    length(TL, Size0), maplist(=(0), TL), Table =.. [keys|TL],
    make_edge_set([table(Table)], Seen),
    forall(member(X-Y, Copies), ( edge_key(X, Y, EK), edge_set_add(Seen, EK, _) )),
    foldl(init_base(G), BG, [], W0),
    collapse_cycles(G, W0, W1),
    run(W1, [], G),
    forall(between(1, N, I),
           (   find(Rep, I, R), arg(R, Pts, Set), Set =\= 0
           ->  assertz(M:'$vn_pts'(I, Set))
           ;   true
           )).

index_of(Index, K, I) :- get_assoc(K, Index, I).

partition_constraints([], _, [], [], [], [], []).
partition_constraints([C|Cs], Ix, Co, Lo, St, Ba, Ca) :-
    (   C = copy(A, B) -> ix2(Ix, A, B, P), Co = [P|Co1], partition_constraints(Cs, Ix, Co1, Lo, St, Ba, Ca)
    ;   C = load(A, B) -> ix2(Ix, A, B, P), Lo = [P|Lo1], partition_constraints(Cs, Ix, Co, Lo1, St, Ba, Ca)
    ;   C = store(A, B) -> ix2(Ix, A, B, P), St = [P|St1], partition_constraints(Cs, Ix, Co, Lo, St1, Ba, Ca)
    ;   C = base(A, B) -> ix2(Ix, A, B, P), Ba = [P|Ba1], partition_constraints(Cs, Ix, Co, Lo, St, Ba1, Ca)
    ;   C = call(FP, site(S, As, R))
    ->  get_assoc(FP, Ix, FPN),
        maplist(arg_node(Ix), As, ANs),
        (   R = direct(K) -> get_assoc(K, Ix, KN), RN = direct(KN)
        ;   R = store(K) -> get_assoc(K, Ix, KN), RN = store(KN)
        ;   RN = none
        ),
        Ca = [FPN-site(S, ANs, RN)|Ca1],
        partition_constraints(Cs, Ix, Co, Lo, St, Ba, Ca1)
    ).

ix2(Ix, A, B, NA-NB) :- get_assoc(A, Ix, NA), get_assoc(B, Ix, NB).
arg_node(_, none, none) :- !.
arg_node(Ix, K, N) :- get_assoc(K, Ix, N).

array(N, V, A) :- length(L, N), maplist(=(V), L), A =.. [a|L].

% An array of lists from Key-Value pairs.
list_array(N, Pairs, A) :-
    array(N, [], A),
    keysort(Pairs, Sorted), group_pairs_by_key(Sorted, Groups),
    forall(member(K-Vs, Groups), nb_setarg(K, A, Vs)).

edge_key(X, Y, K) :- K is X << 32 \/ Y.

% A set of positive integers: open addressing in a compound term, doubled
% when half full. edge_set_add(Set, K, New): New is true when K was not in it.
:- record edge_set(table, count:integer=0).

edge_set_add(Set, K, New) :-
    edge_set_table(Set, T),
    functor(T, _, Size),
    slot(K, Size, H),
    probe(T, Size, H, K, New0),
    (   New0 == true
    ->  edge_set_count(Set, C0), C is C0 + 1, nb_set_count_of_edge_set(C, Set),
        (   C * 2 > Size -> grow(Set, T, Size) ; true ),
        New = true
    ;   New = false
    ).

slot(K, Size, H) :-
    H is (((K >> 32) * 0x9E3779B1 + (K /\ 0xffffffff) * 0x85EBCA77) >> 11) /\ (Size - 1) + 1.

probe(T, Size, H, K, New) :-
    arg(H, T, V),
    (   V =:= 0 -> nb_setarg(H, T, K), New = true
    ;   V =:= K -> New = false
    ;   H1 is H mod Size + 1, probe(T, Size, H1, K, New)
    ).

grow(Set, T, Size) :-
    Size2 is Size * 2,
    length(L, Size2), maplist(=(0), L), T2 =.. [keys|L],
    forall(( between(1, Size, I), arg(I, T, K), K =\= 0 ),
           (   slot(K, Size2, H), probe(T2, Size2, H, K, _) )),
    nb_set_table_of_edge_set(T2, Set).

init_base(G, K-Bits, W0, W) :- foldl(bit_or, Bits, 0, Set), push(G, K, Set, W0, W).
bit_or(B, S0, S) :- S is S0 \/ B.

% Union-find over collapsed cycles: rep(I) is I for a representative.
find(Rep, I, R) :-
    arg(I, Rep, P),
    (   P =:= I -> R = I
    ;   find(Rep, P, R), ( R =:= P -> true ; nb_setarg(I, Rep, R) )
    ).

% The nodes of the objects in a set.
set_nodes(0, _, []) :- !.
set_nodes(S, Objs, [N|Ns]) :-
    I is lsb(S), A is I + 1, arg(A, Objs, N),
    S1 is S xor (1 << I),
    set_nodes(S1, Objs, Ns).

% Work list in rounds: a node waits once, with the union of what reached it
% since it was last processed (its pending set, 0 while it is not waiting).
run([], Next, G) :- !,
    (   Next == []
    ->  true
    ;   collapse_cycles(G, Next, Next1),
        run(Next1, [], G)
    ).
run([N0|Ns], Next0, G) :-
    graph_rep(G, Rep), find(Rep, N0, N),
    graph_pend(G, Pend), arg(N, Pend, D), nb_setarg(N, Pend, 0),
    prop(G, N, D, Next0, Next),
    run(Ns, Next, G).

% Between rounds, when the copy graph has grown enough since the last look,
% its strongly connected components are collapsed (as wave propagation does).
collapse_cycles(G, W0, W) :-
    graph_counts(G, Counts), counts_edges(Counts, E), counts_edges_at_collapse(Counts, L),
    (   E < L * 11 / 10 + 100
    ->  W = W0
    ;   nb_set_edges_at_collapse_of_counts(E, Counts),
        graph_succ(G, Succ), graph_rep(G, Rep),
        functor(Succ, _, N),
        vn_components(N, Succ, Rep, Comps),
        foldl(collapse_component(G), Comps, W0, W)
    ).

collapse_component(G, [N|Xs], W0, W) :- foldl(merge_into(G, N), Xs, W0, W).

push(G, Y0, D, W0, W) :-
    graph_rep(G, Rep), find(Rep, Y0, Y),
    graph_pend(G, Pend), arg(Y, Pend, P),
    (   P =:= 0
    ->  nb_setarg(Y, Pend, D), W = [Y|W0]
    ;   P1 is P \/ D, nb_linkarg(Y, Pend, P1), W = W0
    ).

prop(G, N, D, W0, W) :-
    graph_pts(G, Pts), arg(N, Pts, Old),
    New is D /\ \ Old,
    (   New =:= 0
    ->  W = W0
    ;   All is Old \/ New,
        nb_linkarg(N, Pts, All),
        graph_succ(G, Succ), arg(N, Succ, Ss0),
        successor_reps(Ss0, G, N, Succ, Ss),
        successors(Ss, G, New, W0, W1),
        graph_loads(G, LoadA), arg(N, LoadA, Ls),
        graph_stores(G, StoreA), arg(N, StoreA, Sts),
        graph_calls(G, CallA), arg(N, CallA, Cs),
        effects(G, Ls, Sts, Cs, New, W1, W)
    ).

% New objects in the set of a node with loads Ls, stores Sts and calls Cs
% make edges and bind calls.
effects(G, Ls, Sts, Cs, New, W0, W) :-
    (   Ls == [], Sts == [], Cs == []
    ->  W = W0
    ;   graph_objs(G, Objs), set_nodes(New, Objs, NewNodes),
        foldl(load_edges(G, NewNodes), Ls, W0, W1),
        foldl(store_edges(G, NewNodes), Sts, W1, W2),
        foldl(bind_site(G, NewNodes), Cs, W2, W)
    ).

% The successors of N as representatives, once each; the list is stored
% back when collapsed cycles made it shrink.
successor_reps(Ss0, G, N, Succ, Ss) :-
    graph_rep(G, Rep),
    reps(Ss0, Rep, N, Rs),
    sort(Rs, Ss),
    (   same_length(Ss, Ss0) -> true ; nb_linkarg(N, Succ, Ss) ).

reps([], _, _, []).
reps([X|Xs], Rep, N, Rs) :-
    find(Rep, X, R),
    (   R =:= N -> Rs = Rs1 ; Rs = [R|Rs1] ),
    reps(Xs, Rep, N, Rs1).

successors([], _, _, W, W).
successors([Y|Ys], G, New, W0, W) :-
    push(G, Y, New, W0, W1),
    successors(Ys, G, New, W1, W).

% Merge node X into representative N: its set, pending set, successors and
% complex constraints. What N has and X lacks goes through X's successors and
% constraints first; what X has and N lacks then waits at N, for all of them.
merge_into(G, N, X0, W0, W) :-
    graph_rep(G, Rep), find(Rep, X0, X),
    (   X =:= N
    ->  W = W0
    ;   nb_setarg(X, Rep, N),
        graph_pts(G, Pts), arg(X, Pts, PX), arg(N, Pts, PN),
        graph_pend(G, Pend), arg(X, Pend, DX),
        ToX is PN /\ \ PX,
        graph_succ(G, Succ), arg(X, Succ, SX),
        graph_loads(G, LoadA), arg(X, LoadA, LX),
        graph_stores(G, StoreA), arg(X, StoreA, StX),
        graph_calls(G, CallA), arg(X, CallA, CX),
        (   ToX =:= 0
        ->  W1 = W0
        ;   foldl(push_set(G, ToX), SX, W0, W0a),
            effects(G, LX, StX, CX, ToX, W0a, W1)
        ),
        ToN is (PX \/ DX) /\ \ PN,
        nb_setarg(X, Pts, 0), nb_setarg(X, Pend, 0),
        merge_list(Succ, X, N), merge_list(LoadA, X, N),
        merge_list(StoreA, X, N), merge_list(CallA, X, N),
        (   ToN =:= 0 -> W = W1 ; push(G, N, ToN, W1, W) )
    ).

push_set(G, D, Y, W0, W) :- push(G, Y, D, W0, W).

merge_list(A, X, N) :-
    arg(X, A, LX), arg(N, A, LN),
    (   LX == [] -> true ; append(LX, LN, L), nb_linkarg(N, A, L), nb_setarg(X, A, []) ).

load_edges(G, Os, B, W0, W) :- foldl(add_edge_to(G, B), Os, W0, W).
add_edge_to(G, B, O, W0, W) :- add_edge(G, O, B, W0, W).

% What is stored outside the program is out of sight: a store through a
% pointer that may be external adds nothing to external, which holds only
% itself.
store_edges(G, Os, A, W0, W) :-
    graph_outside(G, X), exclude(==(X), Os, Os1),
    foldl(add_edge(G, A), Os1, W0, W).

add_edge(G, X0, Y0, W0, W) :-
    graph_rep(G, Rep), find(Rep, X0, X), find(Rep, Y0, Y),
    edge_key(X, Y, K),
    graph_seen(G, Seen),
    (   ( X =:= Y ; edge_set_add(Seen, K, false) )
    ->  W = W0
    ;   graph_counts(G, Counts), counts_edges(Counts, E0), E is E0 + 1,
        nb_set_edges_of_counts(E, Counts),
        graph_succ(G, Succ), arg(X, Succ, S0), nb_linkarg(X, Succ, [Y|S0]),
        graph_pts(G, Pts), arg(X, Pts, P),
        ( P =:= 0 -> W = W0 ; push(G, Y, P, W0, W) )
    ).

bind_site(G, Os, site(_, Args, RT), W0, W) :-
    graph_fns(G, Fns),
    foldl(bind_function(G, Fns, Args, RT), Os, W0, W).

bind_function(G, Fns, Args, RT, O, W0, W) :-
    arg(O, Fns, Info),
    (   Info = f(Formals, Va, Ret)
    ->  bind_actuals(Args, Formals, Va, G, W0, W1),
        bind_result(RT, Ret, G, W1, W)
    ;   W = W0
    ).

bind_actuals([], _, _, _, W, W).
bind_actuals([A|As], Fs, Va, G, W0, W) :-
    (   Fs = [F|Fs1] -> true ; F = Va, Fs1 = [] ),
    (   A == none -> W1 = W0 ; add_edge(G, A, F, W0, W1) ),
    bind_actuals(As, Fs1, Va, G, W1, W).

bind_result(none, _, _, W, W).
bind_result(direct(X), Ret, G, W0, W) :- add_edge(G, Ret, X, W0, W).
bind_result(store(P0), Ret, G, W0, W) :-
    graph_rep(G, Rep), find(Rep, P0, P),
    graph_stores(G, StoreA), arg(P, StoreA, L),
    (   memberchk(Ret, L)
    ->  W = W0
    ;   nb_linkarg(P, StoreA, [Ret|L]),
        graph_pts(G, Pts), arg(P, Pts, Set),
        graph_objs(G, Objs), set_nodes(Set, Objs, Os),
        store_edges(G, Os, Ret, W0, W)
    ).

% ---------------------------------------------------------------------
% Queries.

% The nodes of the objects in a stored set.
set_member(M, Set, Node) :-
    bits_idx(Set, Is),
    member(I, Is),
    M:'$vn_obj'(Node, I).

bits_idx(0, []) :- !.
bits_idx(S, [I|Is]) :- I is lsb(S), S1 is S xor (1 << I), bits_idx(S1, Is).

%!  vn_points_to(+M, ?Loc, ?Obj) is nondet.
vn_points_to(M, Loc, Obj) :-
    vn_pointsto(M),
    (   nonvar(Loc) -> lookup(M, Loc, N) ; true ),
    M:'$vn_pts'(N, Set),
    M:'$vn_node'(N, Loc),
    is_location(Loc),
    set_member(M, Set, O),
    M:'$vn_node'(O, Obj).

is_location(v(_)).
is_location(fld(_)).
is_location(fld(_, _)).
is_location(h(_)).

%!  vn_expr_points_to(+M, +E, ?Obj) is nondet.
vn_expr_points_to(M, E, Obj) :-
    vn_pointsto(M),
    M:'$vn_val'(E, K), K \== none,
    lookup(M, K, N),
    M:'$vn_pts'(N, Set),
    set_member(M, Set, O),
    M:'$vn_node'(O, Obj).

%!  vn_call_site(+M, ?S, ?F, ?Kind) is nondet.
%   A call statement shared by two functions is a site of each.
vn_call_site(M, S, F, Kind) :-
    vn_pointsto(M),
    M:'$vn_site'(S, F, Kind, _).

%!  vn_call_target(+M, ?S, ?Callee) is nondet.
%   Callee is the fn_ name of a function call statement S may call. A call
%   through a pointer that holds no known function has no target here (see
%   vn_call_external/2 and the all_taken option of the call graph).
vn_call_target(M, S, Callee) :-
    vn_pointsto(M),
    M:'$vn_site'(S, _, Kind, X),
    (   Kind == direct
    ->  Callee = X
    ;   X \== none,
        lookup(M, X, N), M:'$vn_pts'(N, Set),
        set_member(M, Set, O), M:'$vn_node'(O, fn(Callee))
    ).

%!  vn_call_external(+M, ?S) is nondet.
%   The pointer called at indirect call statement S may hold a value made
%   outside the program (returned by a library function, or read through one).
vn_call_external(M, S) :-
    vn_pointsto(M),
    distinct(S, ( M:'$vn_site'(S, _, indirect, X), X \== none )),
    lookup(M, X, N), M:'$vn_pts'(N, Set),
    lookup(M, external, XN), M:'$vn_obj'(XN, B),
    Set /\ (1 << B) =\= 0.

%!  vn_taken_function(+M, ?Fn) is nondet.
%   Fn (an fn_ name) is a function whose address the program takes.
vn_taken_function(M, Fn) :-
    vn_pointsto(M),
    (   current_predicate(M:'$vn_taken_done'/0)
    ->  true
    ;   forall(distinct(Name, ( M:'$vn_val'(E, e(E)), M:expr(E, addrof(X)),
                                M:expr(X, variable(Name, [])), atom_concat(fn_, _, Name) )),
               assertz(M:'$vn_taken'(Name))),
        assertz(M:'$vn_taken_done')
    ),
    M:'$vn_taken'(Fn).

%!  vn_object_name(+Obj, -Text) is det.
%   A readable name: variables and functions by C name, fields as F or
%   Tag.F, allocation sites as heap@S.
vn_object_name(v(N), T) :- !, vn_c_name(N, T).
vn_object_name(fn(N), T) :- !, vn_c_name(N, T).
vn_object_name(fld(F), T) :- !, format(atom(T), '.~w', [F]).
vn_object_name(fld(F, C), T) :- !, C =.. [_, Tag], format(atom(T), '~w.~w', [Tag, F]).
vn_object_name(h(S), T) :- !, format(atom(T), 'heap@~w', [S]).
vn_object_name(X, T) :- format(atom(T), '~w', [X]).

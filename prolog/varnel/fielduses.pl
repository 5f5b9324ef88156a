:- module(varnel_fielduses,
          [ vn_field_use/7   % +M, ?Owner, ?Field, ?Fn, ?S, ?E, ?Access
          ]).
/** <module> Uses of struct and union fields, by owner

vn_field_use(M, Owner, Field, Fn, S, E, Access): expression E, in statement S
of function Fn (fn_ name), selects Field, which belongs to Owner
(struct(Tag) or union(Tag) from the detail file's field_owner/4; the atom
unknown without it). Access is write when E is the target of an assignment or
of a call's result, addr when its address is taken, read otherwise. With the
detail file, loc(S, File, Line, Col) places S in the source.
*/

:- use_module(load).
:- use_module(program).
:- use_module(library(lists)).

vn_field_use(M, Owner, Field, Fn, S, E, Access) :-
    M:func(F, Fn, _, _, _),
    vn_func_stmt(M, F, S),
    M:stmt(S, K),
    stmt_use(M, K, E, Access0),
    M:expr(E, EK),
    ( EK = variable(_, Offs) ; EK = deref(_, Offs) ),
    nth1(Pos, Offs, field(Field)),
    (   M:field_owner(E, Pos, Field, Owner0) -> Owner = Owner0 ; Owner = unknown ),
    % only the last field of the path is the one written or whose address is taken
    (   Access0 == read -> Access = read
    ;   last_field(Offs, Pos) -> Access = Access0
    ;   Access = read
    ).

last_field(Offs, Pos) :- \+ ( nth1(P, Offs, field(_)), P > Pos ).

% stmt_use(M, Kind, E, Access): every expression inside the statement with
% how it is used at its own position.
stmt_use(M, assign(L, R), E, A) :- ( lv_use(M, L, E, A) ; rv_use(M, R, E, A) ).
stmt_use(M, call(Res, C, Args), E, A) :-
    (   Res \== none, lv_use(M, Res, E, A)
    ;   rv_use(M, C, E, A)
    ;   member(X, Args), rv_use(M, X, E, A)
    ).
stmt_use(M, if(C, _, _), E, A) :- rv_use(M, C, E, A).
stmt_use(M, while(C, _), E, A) :- rv_use(M, C, E, A).
stmt_use(M, return(X), E, A) :- rv_use(M, X, E, A).

lv_use(M, X, E, A) :- ( E = X, A = write ; inner(M, X, E, A) ).
rv_use(M, X, E, A) :-
    M:expr(X, K),
    (   K = addrof(Y) -> ( E = Y, A = addr ; inner(M, Y, E, A) )
    ;   ( E = X, A = read ; inner(M, X, E, A) )
    ).
inner(M, X, E, A) :- vn_subexpr(M, X, Y), rv_use(M, Y, E, A).

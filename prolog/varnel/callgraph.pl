:- module(varnel_callgraph,
          [ vn_call_edge/4,         % +M, ?Caller, ?Callee, ?Kind   fn_ names; direct/indirect/taken
            vn_unresolved_call/3,   % +M, ?Caller, ?S               a call through a pointer with no target
            vn_external_call/3,     % +M, ?Caller, ?S               a call through a pointer from outside
            vn_callgraph_option/2,  % +M, +Option                   all_taken(Bool)
            vn_reachable/2,         % +M, ?Fn                       reachable from the entry point
            vn_indirect_stats/4,    % +M, -Sites, -Targets, -Average
            vn_call_stats/2         % +M, -Pairs                    Name-Count figures
          ]).
/** <module> Call graph

Direct edges come from calls whose callee is a function name; indirect edges
from calls through pointers, to every function the points-to analysis lets the
pointer hold. A call statement shared by two functions (the translator shares
equal records) gives an edge from each. Functions without a body are callees
like the others (printf, malloc).

A call through a pointer that holds no known function is unresolved: it has
no edge, and vn_unresolved_call/3 names it. A call whose pointer may hold a
value made outside the program (returned by a library function, read from a
global the program only declares, a parameter of main or, without main, of a
function other files may call) is external: vn_external_call/3 names it, with
or without known targets. With the option all_taken(true), set before the
first question, an unresolved call is taken to call any function whose
address the program takes, by edges of kind taken.
*/

:- use_module(load).
:- use_module(pointsto).
:- use_module(library(lists)).
:- use_module(library(apply)).
:- use_module(library(aggregate)).

% Derived relations kept in the program's module M:
%   '$vn_edge'(Caller, Callee, Kind)   each edge once
%   '$vn_unresolved'(Caller, S)        indirect call S with no target
%   '$vn_reach'(Fn)                    reachable from the entry function
%   '$vn_cg_option'(Option)            options given by vn_callgraph_option/2

%!  vn_callgraph_option(+M, +Option) is det.
%   all_taken(true): an unresolved call may call every function whose
%   address is taken (edges of kind taken). Given before the call graph is
%   first asked for.
vn_callgraph_option(M, all_taken(B)) :-
    must_be(boolean, B),
    (   current_predicate(M:'$vn_edges_done'/0)
    ->  throw(error(permission_error(modify, callgraph_option, M), _))
    ;   dynamic(M:'$vn_cg_option'/1),
        retractall(M:'$vn_cg_option'(all_taken(_))),
        assertz(M:'$vn_cg_option'(all_taken(B)))
    ).

all_taken(M) :- current_predicate(M:'$vn_cg_option'/1), M:'$vn_cg_option'(all_taken(true)).

%!  vn_call_edge(+M, ?Caller, ?Callee, ?Kind) is nondet.
%   Each edge once.
vn_call_edge(M, Caller, Callee, Kind) :-
    ensure_edges(M),
    M:'$vn_edge'(Caller, Callee, Kind).

%!  vn_unresolved_call(+M, ?Caller, ?S) is nondet.
vn_unresolved_call(M, Caller, S) :-
    ensure_edges(M),
    M:'$vn_unresolved'(Caller, S).

%!  vn_external_call(+M, ?Caller, ?S) is nondet.
vn_external_call(M, Caller, S) :-
    vn_call_external(M, S),
    vn_call_site(M, S, F, indirect),
    M:func(F, Caller, _, _, _).

ensure_edges(M) :-
    (   current_predicate(M:'$vn_edges_done'/0)
    ->  true
    ;   vn_pointsto(M),
        findall(e(Caller, Callee, Kind), resolved_edge(M, Caller, Callee, Kind), Es0),
        findall(u(Caller, S), unresolved_site(M, Caller, S), Us0),
        sort(Us0, Us),
        (   all_taken(M)
        ->  findall(e(Caller, Callee, taken),
                    ( member(u(Caller, _), Us), vn_taken_function(M, Callee) ), Ts)
        ;   Ts = []
        ),
        append(Es0, Ts, Es1),
        sort(Es1, Es),
        dynamic(M:'$vn_edge'/3), dynamic(M:'$vn_unresolved'/2),
        forall(member(e(A, B, K), Es), assertz(M:'$vn_edge'(A, B, K))),
        forall(member(u(A, S), Us), assertz(M:'$vn_unresolved'(A, S))),
        assertz(M:'$vn_edges_done')
    ).

resolved_edge(M, Caller, Callee, Kind) :-
    vn_call_site(M, S, F, Kind),
    M:func(F, Caller, _, _, _),
    vn_call_target(M, S, Callee).

unresolved_site(M, Caller, S) :-
    vn_call_site(M, S, F, indirect),
    \+ vn_call_target(M, S, _),
    M:func(F, Caller, _, _, _).

%!  vn_reachable(+M, ?Fn) is nondet.
%   Functions (fn_ names) reachable from the entry function, itself included.
vn_reachable(M, Fn) :-
    ensure_reach(M),
    M:'$vn_reach'(Fn).

ensure_reach(M) :-
    (   current_predicate(M:'$vn_reach_done'/0)
    ->  true
    ;   ensure_edges(M),
        dynamic(M:'$vn_reach'/1),
        (   vn_entry_function(M, F), M:func(F, Name, _, _, _)
        ->  reach(M, [Name])
        ;   true
        ),
        assertz(M:'$vn_reach_done')
    ).

reach(_, []).
reach(M, [F|Fs]) :-
    (   M:'$vn_reach'(F)
    ->  reach(M, Fs)
    ;   assertz(M:'$vn_reach'(F)),
        findall(G, M:'$vn_edge'(F, G, _), Gs),
        append(Gs, Fs, Fs1),
        reach(M, Fs1)
    ).

%!  vn_indirect_stats(+M, -Sites, -Targets, -Average) is det.
%   Calls through pointers in functions, their targets summed, and the
%   average number of targets per such call that has one.
vn_indirect_stats(M, Sites, Targets, Avg) :-
    ensure_edges(M),
    indirect_sites(M, Ss),
    length(Ss, Sites),
    aggregate_all(count, (member(S, Ss), vn_call_target(M, S, _)), Targets),
    aggregate_all(count, (member(S, Ss), \+ vn_call_target(M, S, _)), Unresolved),
    Resolved is Sites - Unresolved,
    (   Resolved =:= 0 -> Avg = 0 ; Avg is Targets / Resolved ).

indirect_sites(M, Ss) :-
    findall(S, vn_call_site(M, S, _, indirect), Ss0), sort(Ss0, Ss).

%!  vn_call_stats(+M, -Pairs) is det.
%   Figures of the call graph, as Name-Value pairs in a fixed order.
vn_call_stats(M, Pairs) :-
    ensure_edges(M),
    vn_indirect_stats(M, Sites, Targets, Avg),
    indirect_sites(M, Ss),
    aggregate_all(count, ( member(S, Ss), \+ vn_call_target(M, S, _) ), Unresolved),
    aggregate_all(count, ( member(S, Ss), vn_call_external(M, S) ), External),
    aggregate_all(count, M:'$vn_edge'(_, _, direct), D),
    aggregate_all(count, M:'$vn_edge'(_, _, indirect), I),
    aggregate_all(count, M:'$vn_edge'(_, _, taken), T),
    aggregate_all(count, vn_reachable(M, _), R),
    aggregate_all(count, M:func(_, _, _, _, _), NF),
    format(atom(A), "~4f", [Avg]),
    Pairs = ['functions'-NF, 'direct edges'-D, 'indirect edges'-I,
             'edges to any address-taken function'-T,
             'reachable functions'-R, 'indirect call sites'-Sites,
             'indirect call sites without a target (unresolved)'-Unresolved,
             'indirect call sites that may call code from outside (external)'-External,
             'indirect call targets'-Targets, 'targets per resolved indirect call site'-A].

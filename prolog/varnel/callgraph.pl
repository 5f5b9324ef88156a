:- module(varnel_callgraph,
          [ vn_call_edge/4,      % +M, ?Caller, ?Callee, ?Kind   fn_ names; direct/indirect
            vn_reachable/2,      % +M, ?Fn                       reachable from the entry point
            vn_indirect_stats/4  % +M, -Sites, -Targets, -Average
          ]).
/** <module> Call graph

Direct edges come from calls whose callee is a function name; indirect edges
from calls through pointers, to every function the points-to analysis lets the
pointer hold. A call statement shared by two functions gives an edge from each.
Functions without a body are callees like the others (printf, malloc).
*/

:- use_module(load).
:- use_module(pointsto).
:- use_module(library(lists)).
:- use_module(library(apply)).

%!  vn_call_edge(+M, ?Caller, ?Callee, ?Kind) is nondet.
%   Each edge once.
vn_call_edge(M, Caller, Callee, Kind) :-
    ensure_edges(M),
    M:'$vn_edge'(Caller, Callee, Kind).

ensure_edges(M) :-
    (   current_predicate(M:'$vn_edges_done'/0)
    ->  true
    ;   vn_pointsto(M),
        findall(e(Caller, Callee, Kind),
                ( vn_call_site(M, S, F, Kind),
                  M:func(F, Caller, _, _, _),
                  vn_call_target(M, S, Callee) ),
                Es0),
        sort(Es0, Es),
        dynamic(M:'$vn_edge'/3),
        forall(member(e(A, B, K), Es), assertz(M:'$vn_edge'(A, B, K))),
        assertz(M:'$vn_edges_done')
    ).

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
%   average number of targets per such call.
vn_indirect_stats(M, Sites, Targets, Avg) :-
    vn_pointsto(M),
    findall(S, vn_call_site(M, S, _, indirect), Ss0), sort(Ss0, Ss),
    length(Ss, Sites),
    aggregate_all(count, (member(S, Ss), vn_call_target(M, S, _)), Targets),
    (   Sites =:= 0 -> Avg = 0 ; Avg is Targets / Sites ).

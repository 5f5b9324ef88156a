% Command-line front of the analyses in prolog/varnel.
%   swipl tools/varnel_analyse.pl -- COMMAND FACTS.pl [DETAIL.pl]
% COMMAND is one of
%   callgraph   caller,callee,kind            (kind: direct or indirect)
%   reachable   function                      (reachable from the entry point)
%   pointsto    location,object               (variables, fields, heap objects)
%   modref      function,mod|ref,object,direct|callee
%   fielduses   owner,field,function,access,file:line
%   cfg         function,statement,successor
%   stats       figures of the points-to analysis and the call graph
% Each prints one line per result, sorted. Functions and variables by their C
% names. The tools/ wrappers of the same names run it.

:- initialization(main, main).

:- prolog_load_context(directory, Dir),
   atom_concat(Dir, '/../prolog', Lib),
   asserta(user:file_search_path(library, Lib)).

:- use_module(library(varnel/load)).
:- use_module(library(varnel/program)).
:- use_module(library(varnel/pointsto)).
:- use_module(library(varnel/callgraph)).
:- use_module(library(varnel/modref)).
:- use_module(library(varnel/fielduses)).

main :-
    current_prolog_flag(argv, Argv),
    (   Argv = [Cmd, Facts|Rest], Rest = [] -> Detail = none
    ;   Argv = [Cmd, Facts, Detail]
    ->  true
    ;   usage
    ),
    (   command(Cmd) -> true ; usage ),
    catch(vn_load(prog, Facts, Detail), E,
          ( message_to_codes(E, Text), format(user_error, "cannot load: ~s~n", [Text]), halt(2) )),
    findall(Line, line(Cmd, prog, Line), Lines0),
    sort(Lines0, Lines),
    forall(member(L, Lines), format("~w~n", [L])).

message_to_codes(E, Text) :- message_to_codes(E, _, Text0), !, Text = Text0.
message_to_codes(E, _, Text) :- format(codes(Text), "~q", [E]).

usage :-
    format(user_error, "usage: varnel_analyse.pl COMMAND FACTS.pl [DETAIL.pl]~n", []),
    format(user_error, "  COMMAND: callgraph reachable pointsto modref fielduses cfg stats~n", []),
    halt(2).

command(C) :- memberchk(C, [callgraph, reachable, pointsto, modref, fielduses, cfg, stats]).

line(callgraph, M, L) :-
    vn_call_edge(M, A, B, K),
    vn_c_name(A, CA), vn_c_name(B, CB),
    format(atom(L), "~w,~w,~w", [CA, CB, K]).
line(reachable, M, L) :-
    vn_reachable(M, F), vn_c_name(F, L).
line(pointsto, M, L) :-
    vn_points_to(M, Loc, Obj),
    vn_object_name(Loc, A), vn_object_name(Obj, B),
    format(atom(L), "~w,~w", [A, B]).
line(modref, M, L) :-
    (   vn_mod(M, F, O), K = mod, ( vn_mod_direct(M, F, O) -> H = direct ; H = callee )
    ;   vn_ref(M, F, O), K = ref, ( vn_ref_direct(M, F, O) -> H = direct ; H = callee )
    ),
    vn_c_name(F, CF), vn_object_name(O, N),
    format(atom(L), "~w,~w,~w,~w", [CF, K, N, H]).
line(fielduses, M, L) :-
    vn_field_use(M, Owner, Field, Fn, S, _, Access),
    (   Owner = unknown -> O = unknown ; Owner =.. [_, O0], O = O0 ),
    vn_c_name(Fn, CF),
    (   M:loc(S, File, Line, _) -> format(atom(W), "~w:~w", [File, Line]) ; W = '-' ),
    format(atom(L), "~w,~w,~w,~w,~w", [O, Field, CF, Access, W]).
line(cfg, M, L) :-
    vn_func_stmt(M, F, S), M:func(F, Fn, _, _, _),
    vn_succ(M, S, T), vn_c_name(Fn, CF),
    format(atom(L), "~w,~w,~w", [CF, S, T]).
line(stats, M, L) :-
    vn_pointsto(M),
    vn_indirect_stats(M, Sites, Targets, Avg),
    aggregate_all(count, vn_call_edge(M, _, _, direct), D),
    aggregate_all(count, vn_call_edge(M, _, _, indirect), I),
    aggregate_all(count, vn_reachable(M, _), R),
    aggregate_all(count, M:func(_, _, _, _, _), NF),
    format(atom(A), "~4f", [Avg]),
    member(L0-V, ['functions'-NF, 'direct edges'-D, 'indirect edges'-I,
                  'reachable functions'-R, 'indirect call sites'-Sites,
                  'indirect call targets'-Targets, 'targets per indirect call site'-A]),
    format(atom(L), "~w: ~w", [L0, V]).

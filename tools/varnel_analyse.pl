% Command-line front of the analyses in prolog/varnel.
%   swipl tools/varnel_analyse.pl -- COMMAND [--raw] [--all-taken] FACTS.pl [DETAIL.pl]
% COMMAND is one of
%   callgraph   caller,callee,kind            (kind: direct, indirect, taken;
%                                              caller,?,unresolved and
%                                              caller,?,external for calls
%                                              through pointers, see docs/analyses.md)
%   reachable   function                      (reachable from the entry point)
%   pointsto    location,object               (variables, fields, heap objects)
%   modref      function,mod|ref,object,direct|callee
%   fielduses   owner,field,function,access,file:line
%   cfg         function,statement,successor
%   stats       figures of the points-to analysis and the call graph
% Each prints one line per result, sorted. Functions by their C names, set
% apart as name@FILE when two share one (--raw: the fact file's names);
% variables by their C names. --all-taken: a call through a pointer with no
% known target may call any function whose address is taken. The tools/
% wrappers of the same names run it.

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
    current_prolog_flag(argv, Argv0),
    (   Argv0 = [Cmd|Argv1] -> true ; usage ),
    partition(is_flag, Argv1, Flags, Files),
    (   Files = [Facts] -> Detail = none
    ;   Files = [Facts, Detail]
    ->  true
    ;   usage
    ),
    (   command(Cmd) -> true ; usage ),
    (   forall(member(F, Flags), memberchk(F, ['--raw', '--all-taken'])) -> true ; usage ),
    catch(vn_load(prog, Facts, Detail), E,
          ( message_to_codes(E, Text), format(user_error, "cannot load: ~s~n", [Text]), halt(2) )),
    (   memberchk('--all-taken', Flags) -> vn_callgraph_option(prog, all_taken(true)) ; true ),
    (   memberchk('--raw', Flags) -> Names = raw ; Names = c ),
    print_lines(Cmd, prog, Names).

% Lines sorted. Mod/ref has a line per function and object: they are made
% and printed one function at a time, functions in the order of their names.
print_lines(modref, M, Names) :- !,
    vn_modref_sets(M, Fns, ObjName),
    findall(Label-Sets, ( member(F-Sets, Fns), fn(Names, M, F, Label) ), LSs0),
    keysort(LSs0, LSs),
    forall(member(Label-Sets, LSs), print_modref(Label, Sets, ObjName)).
print_lines(Cmd, M, Names) :-
    findall(Line, line(Cmd, M, Names, Line), Lines0),
    sort(Lines0, Lines),
    forall(member(L, Lines), format("~w~n", [L])).

print_modref(F, sets(ModT, ModD, RefT, RefD), ObjName) :-
    print_set(F, mod, ModT, ModD, ObjName),
    print_set(F, ref, RefT, RefD, ObjName).

print_set(F, K, Trans, Direct, ObjName) :-
    findall(Name-H, ( set_bit(Trans, B), A is B + 1, arg(A, ObjName, Name),
                      ( Direct /\ (1 << B) =\= 0 -> H = ',direct\n' ; H = ',callee\n' ) ), Ls0),
    msort(Ls0, Ls),
    format(atom(Prefix), "~w,~w,", [F, K]),
    foldl(line_parts(Prefix), Ls, Parts, []),
    atomic_list_concat(Parts, Text),
    write(Text).

line_parts(Prefix, Name-H, [Prefix, Name, H|T], T).

set_bit(S, B) :- S =\= 0, B0 is lsb(S), ( B = B0 ; S1 is S xor (1 << B0), set_bit(S1, B) ).

is_flag(A) :- sub_atom(A, 0, _, _, '--').

message_to_codes(E, Text) :- message_to_codes(E, _, Text0), !, Text = Text0.
message_to_codes(E, _, Text) :- format(codes(Text), "~q", [E]).

usage :-
    format(user_error, "usage: varnel_analyse.pl COMMAND [--raw] [--all-taken] FACTS.pl [DETAIL.pl]~n", []),
    format(user_error, "  COMMAND: callgraph reachable pointsto modref fielduses cfg stats~n", []),
    halt(2).

command(C) :- memberchk(C, [callgraph, reachable, pointsto, modref, fielduses, cfg, stats]).

% fn(Names, M, FactName, Text): a function as printed.
fn(raw, _, F, F).
fn(c, M, F, T) :- vn_function_label(M, F, T).

line(callgraph, M, N, L) :-
    (   vn_call_edge(M, A, B, K), fn(N, M, A, CA), fn(N, M, B, CB)
    ;   vn_unresolved_call(M, A, _), fn(N, M, A, CA), CB = '?', K = unresolved
    ;   vn_external_call(M, A, _), fn(N, M, A, CA), CB = '?', K = external
    ),
    format(atom(L), "~w,~w,~w", [CA, CB, K]).
line(reachable, M, N, L) :-
    vn_reachable(M, F), fn(N, M, F, L).
line(pointsto, M, _, L) :-
    vn_points_to(M, Loc, Obj),
    vn_object_name(Loc, A), vn_object_name(Obj, B),
    format(atom(L), "~w,~w", [A, B]).
line(modref, M, N, L) :-
    (   vn_mod(M, F, O), K = mod, ( vn_mod_direct(M, F, O) -> H = direct ; H = callee )
    ;   vn_ref(M, F, O), K = ref, ( vn_ref_direct(M, F, O) -> H = direct ; H = callee )
    ),
    fn(N, M, F, CF), vn_object_name(O, ON),
    format(atom(L), "~w,~w,~w,~w", [CF, K, ON, H]).
line(fielduses, M, N, L) :-
    vn_field_use(M, Owner, Field, Fn, S, _, Access),
    (   Owner = unknown -> O = unknown ; Owner =.. [_, O0], O = O0 ),
    fn(N, M, Fn, CF),
    (   M:loc(S, File, Line, _) -> format(atom(W), "~w:~w", [File, Line]) ; W = '-' ),
    format(atom(L), "~w,~w,~w,~w,~w", [O, Field, CF, Access, W]).
line(cfg, M, N, L) :-
    vn_func_stmt(M, F, S), M:func(F, Fn, _, _, _),
    vn_succ(M, S, T), fn(N, M, Fn, CF),
    format(atom(L), "~w,~w,~w", [CF, S, T]).
line(stats, M, _, L) :-
    vn_call_stats(M, Pairs),
    member(L0-V, Pairs),
    format(atom(L), "~w: ~w", [L0, V]).

% The analyses of prolog/varnel on programs whose answers are known by hand.
%   swipl tests/analyses/analyses.pl -- WORK
% WORK holds varnel's fact files of cases.c, shared/t.c, names_a.c with
% names_b.c, and unknown.c (run.sh makes them); the detail paths also use
% the hand-made pair detail_facts.pl/detail_detail.pl.

:- initialization(main, main).

:- prolog_load_context(directory, Dir),
   asserta(user:file_search_path(tests, Dir)),
   atom_concat(Dir, '/../../prolog', Lib),
   asserta(user:file_search_path(library, Lib)).

:- use_module(library(plunit)).
:- use_module(library(varnel/load)).
:- use_module(library(varnel/program)).
:- use_module(library(varnel/pointsto)).
:- use_module(library(varnel/callgraph)).
:- use_module(library(varnel/modref)).
:- use_module(library(varnel/fielduses)).

main :-
    current_prolog_flag(argv, [Work|_]),
    atom_concat(Work, '/', W),
    atom_concat(W, 'cases.pl', Facts),
    vn_load(cases, Facts),
    forall(member(P, [shared, names, unknown]),
           (   atomic_list_concat([W, P, '.pl'], F),
               atomic_list_concat([W, P, '-detail.pl'], D),
               atom_concat(P, '_detail', PD),
               vn_load(P, F), vn_load(PD, F, D)
           )),
    atom_concat(W, 'unknown.pl', UF), vn_load(unknown_taken, UF),
    atom_concat(W, 'recursion.pl', RF), vn_load(recursion, RF),
    vn_callgraph_option(unknown_taken, all_taken(true)),
    absolute_file_name(tests('detail_facts.pl'), DF),
    absolute_file_name(tests('detail_detail.pl'), DD),
    absolute_file_name(tests('../e2e/cases/gotos/expected.pl'), Gotos),
    vn_load(plain, DF),
    vn_load(detailed, DF, DD),
    vn_load(gotos, Gotos),
    (   run_tests -> halt(0) ; halt(1) ).

c_edges(M, Kind, Es) :-
    findall(A-B, ( vn_call_edge(M, FA, FB, Kind), vn_c_name(FA, A), vn_c_name(FB, B) ), Es0),
    sort(Es0, Es).

% Targets of the calls through pointers made in Caller, by C name.
indirect_targets(M, Caller, Ts) :-
    atom_concat(fn_, Caller, F),
    findall(T, (vn_call_edge(M, F, G, indirect), vn_c_name(G, T)), Ts0),
    sort(Ts0, Ts).

pts(M, Loc, Names) :-
    findall(N, (vn_points_to(M, Loc, O), vn_object_name(O, N)), Ns0),
    sort(Ns0, Names).

:- begin_tests(callgraph).

% How the function's address reaches the call, and the functions it may call.
indirect_case(by_struct, [inc]).     % stored in a struct field
indirect_case(apply,     [dec]).     % passed through a parameter
indirect_case(by_return, [twice]).   % returned by a function
indirect_case(by_array,  [neg, sq]). % stored in an array
indirect_case(by_heap,   [half]).    % stored in malloc'd memory
indirect_case(by_table,  [fa, fb]).  % a table of named functions walked by a pointer
indirect_case(main,      []).

test(indirect, [forall(indirect_case(Caller, Expected)), true(Ts == Expected)]) :-
    indirect_targets(cases, Caller, Ts).

test(direct_edges, true(Missing == [])) :-
    findall(A-B, ( member(A-B, [main-by_param, by_param-apply, by_return-pick,
                                 by_heap-malloc, by_heap-free, data-memcpy]),
                   atom_concat(fn_, A, FA), atom_concat(fn_, B, FB),
                   \+ vn_call_edge(cases, FA, FB, direct) ),
            Missing).

test(reachable, true(R-U == [fa, fb, half, inc, sq]-false)) :-
    findall(C, ( member(C, [fa, fb, half, inc, sq]), atom_concat(fn_, C, F), vn_reachable(cases, F) ), R),
    ( vn_reachable(cases, fn_unused) -> U = true ; U = false ).

test(precision, true(Avg =:= 8/6)) :-
    vn_indirect_stats(cases, 6, 8, Avg).

% One field name in two structs: field-based without owners, apart with them.
test(field_owner, true(P-D == [dec, inc]-[inc])) :-
    indirect_targets(plain, main, P),
    indirect_targets(detailed, main, D).

:- end_tests(callgraph).

:- begin_tests(pointsto).

pts_case(v(global_gcopy), [gy]).            % copied by memcpy from malloc'd memory
pts_case(v(local_by_array_arr), [neg, sq]).
pts_case(v(local_apply_g), [dec]).
pts_case(v(global_gx), []).

test(sets, [forall(pts_case(Loc, Expected)), true(Ns == Expected)]) :-
    pts(cases, Loc, Ns).

test(field_based, true(Ns == [gx])) :- pts(cases, fld(p), Ns).

test(heap, true(Kinds == [global_gdup-[h], local_by_heap_cell-[h]])) :-
    findall(V-K, ( member(V, [global_gdup, local_by_heap_cell]),
                   findall(h, vn_points_to(cases, v(V), h(_)), K0), sort(K0, K) ),
            Kinds).

test(field_sensitive, true(A-B == [inc]-[dec])) :-
    pts(detailed, fld(fn, struct(a)), A),
    pts(detailed, fld(fn, struct(b)), B).

:- end_tests(pointsto).

:- begin_tests(modref).

modref_case(mod_direct, fn_data, v(global_gcopy)).   % through memcpy's destination
modref_case(mod_direct, fn_data, v(global_gdup)).
modref_case(mod_direct, fn_data, fld(p)).
modref_case(mod,        fn_main, v(global_gcopy)).   % through the callee data
modref_case(ref_direct, fn_main, v(global_gx)).      % *gbox.p
modref_case(ref_direct, fn_main, v(global_gy)).      % *gcopy
modref_case(ref,        fn_main, v(global_lib)).     % by_table walks lib

test(has, [forall(modref_case(R, F, O)), nondet]) :-
    Goal =.. [R, F, O],
    modref_call(Goal).

modref_call(mod_direct(F, O)) :- vn_mod_direct(cases, F, O).
modref_call(mod(F, O)) :- vn_mod(cases, F, O).
modref_call(ref_direct(F, O)) :- vn_ref_direct(cases, F, O).
modref_call(ref(F, O)) :- vn_ref(cases, F, O).

test(own_locals_left_out, fail) :-
    vn_mod_direct(cases, fn_by_array, v(local_by_array_arr)).

test(not_written, fail) :- vn_mod(cases, fn_main, v(global_gx)).

:- end_tests(modref).

:- begin_tests(structure).

% collatz: again: if (n == 1) goto done; if (n % 2 == 0) n = n / 2; else
% n = 3 * n + 1; steps++; goto again; done: return steps;
test(cfg, true(Succ == [s1-s5, s10-s5, s11-s1, s2-s8, s3-exit, s4-s3, s5-s2, s5-s4,
                        s6-s9, s7-s9, s8-s6, s8-s7, s9-s10])) :-
    findall(S-T, vn_succ(gotos, S, T), Succ0), sort(Succ0, Succ).

test(stmts_per_function, true(Ss == [s1, s10, s11, s2, s3, s4, s5, s6, s7, s8, s9])) :-
    findall(S, vn_func_stmt(gotos, f1, S), Ss0), sort(Ss0, Ss).

test(stmt_func_from_detail, true(F == f3)) :- vn_func_of_stmt(detailed, s7, F).

test(field_uses, true(Uses == [struct(a)-read-13, struct(a)-write-11, struct(b)-write-12])) :-
    findall(O-A-L, ( vn_field_use(detailed, O, fn, fn_main, S, _, A),
                     detailed:loc(S, _, L, _) ), Uses0),
    sort(Uses0, Uses).

:- end_tests(structure).

% One body included twice (shared/t.c): the two copies share statement
% records, and every analysis counts a shared statement in both functions.
:- begin_tests(shared_records).

test(callgraph, [forall(member(M, [shared, shared_detail])),
                 true(Es == [a-g, a-h, b-g, b-h, main-a, main-b])]) :-
    c_edges(M, direct, Es).

test(modref, [forall(member(M-F, [shared-fn_a, shared-fn_b, shared_detail-fn_a, shared_detail-fn_b])),
              true(Os == [v(global_cur), v(global_op)])]) :-
    findall(O, vn_ref_direct(M, F, O), Os0), sort(Os0, Os).

test(cfg, [forall(member(M, [shared, shared_detail])), true(Fs == [f1, f2])]) :-
    once(( M:expr(H, variable(fn_h, [])), M:stmt(S, call(_, H, _)) )),
    once(vn_succ(M, S, _)),
    findall(F, vn_func_stmt(M, F, S), Fs0), sort(Fs0, Fs).

:- end_tests(shared_records).

% A static named in two files: its C name, set apart by file.
:- begin_tests(names).

label(M, C, L) :- ( M:func(_, F, _, _, _) ; M:var(_, F) ), vn_c_name(F, C0), C0 == C, !,
    vn_function_label(M, F, L).

test(plain_c_name, true(L == from_a)) :- label(names_detail, from_a, L).

test(set_apart_by_file, true(Ls == ['helper@names_a.c', 'helper@names_b.c'])) :-
    findall(L, ( names_detail:func(_, F, _, _, _), sub_atom(F, 0, _, _, fn_helper),
                 vn_function_label(names_detail, F, L) ), Ls0),
    sort(Ls0, Ls).

% without the detail file the files are unknown: the merge's names stay
test(without_detail, true(Ls == [helper, helper___0])) :-
    findall(L, ( names:func(_, F, _, _, _), sub_atom(F, 0, _, _, fn_helper),
                 vn_function_label(names, F, L) ), Ls0),
    sort(Ls0, Ls).

:- end_tests(names).

% Calls through pointers that nothing in the program sets.
:- begin_tests(unresolved).

callers(M, Goal, Cs) :-
    findall(C, ( call(Goal, M, F, _), vn_c_name(F, C) ), Cs0), sort(Cs0, Cs).

test(no_target, [forall(member(M, [unknown, unknown_detail])),
                 true(Cs-Es == [from_library, never_stored]-[from_table-on_exit_a, from_table-on_exit_b])]) :-
    callers(M, vn_unresolved_call, Cs),
    c_edges(M, indirect, Es).

test(external, [forall(member(M, [unknown, unknown_detail])), true(Cs == [from_library])]) :-
    callers(M, vn_external_call, Cs).

test(stats, true(Sites-Unresolved-External-Avg == 3-2-1-2)) :-
    vn_call_stats(unknown, Pairs),
    memberchk('indirect call sites'-Sites, Pairs),
    memberchk('indirect call sites without a target (unresolved)'-Unresolved, Pairs),
    memberchk('indirect call sites that may call code from outside (external)'-External, Pairs),
    vn_indirect_stats(unknown, _, _, Avg).

% the old fallback, as an option: any function whose address is taken
test(all_taken, true(Es == [from_library-on_exit_a, from_library-on_exit_b,
                            never_stored-on_exit_a, never_stored-on_exit_b])) :-
    c_edges(unknown_taken, taken, Es).

:- end_tests(unresolved).

% Mod/ref over the call graph's strongly connected components: functions
% that call each other share their transitive sets.
:- begin_tests(modref_components).

mods(F, Os) :- findall(O, vn_mod(recursion, F, O), Os0), sort(Os0, Os).

test(shared_by_a_component, true(F-G-H == [v(global_x), v(global_y), v(global_z)]-
                                          [v(global_x), v(global_y), v(global_z)]-[v(global_z)])) :-
    mods(fn_f, F), mods(fn_g, G), mods(fn_h, H).

test(direct_apart, true(D == [v(global_y)])) :-
    findall(O, vn_mod_direct(recursion, fn_g, O), D).

test(refs_through_callees, true(R == [v(global_r)])) :-
    findall(O, ( vn_ref(recursion, fn_f, O), \+ vn_ref_direct(recursion, fn_f, O) ), R0), sort(R0, R).

% every object of a transitive set is the function's own or a callee's
test(recursion_in_cases, true(Ms == [])) :-
    findall(F-O, ( vn_mod(cases, F, O), \+ vn_mod_direct(cases, F, O),
                   \+ ( vn_call_edge(cases, F, G, _), vn_mod(cases, G, O) ) ), Ms).

:- end_tests(modref_components).

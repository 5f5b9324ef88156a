% The analyses of prolog/varnel on programs whose answers are known by hand.
%   swipl tests/analyses/analyses.pl -- CASES_FACTS.pl
% CASES_FACTS.pl is varnel's fact file of cases.c (run.sh makes it); the
% detail paths use the hand-made pair detail_facts.pl/detail_detail.pl.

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
    current_prolog_flag(argv, [Facts|_]),
    vn_load(cases, Facts),
    absolute_file_name(tests('detail_facts.pl'), DF),
    absolute_file_name(tests('detail_detail.pl'), DD),
    absolute_file_name(tests('../e2e/cases/gotos/expected.pl'), Gotos),
    vn_load(plain, DF),
    vn_load(detailed, DF, DD),
    vn_load(gotos, Gotos),
    (   run_tests -> halt(0) ; halt(1) ).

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

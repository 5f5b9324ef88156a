% Every caller->callee pair seen on a run must be an edge of the static call
% graph.   swipl runtime_calls.pl -- FACTS.pl NM.txt CALLS.txt
% NM.txt is `nm -n` of the instrumented program, CALLS.txt the pairs that
% call_hook.c wrote (callee address, call site). A call site is mapped to the
% function whose code holds it; sites outside the program (the C library
% calling back, as qsort does) are counted apart. Prints the figures; exits 1
% when a pair is missing, except from functions the translator gave up.

:- initialization(main, main).

:- prolog_load_context(directory, Dir),
   atom_concat(Dir, '/../../prolog', Lib),
   asserta(user:file_search_path(library, Lib)).

:- use_module(library(varnel/load)).
:- use_module(library(varnel/callgraph)).
:- use_module(library(varnel/pointsto)).

:- dynamic text_end/1.

main :-
    current_prolog_flag(argv, [Facts, Nm, Calls]),
    vn_load(p, Facts),
    read_symbols(Nm, Syms),
    (   member(E-N, Syms), memberchk(N, ['_etext', etext])
    ->  asserta(text_end(E))
    ;   asserta(text_end(inf))
    ),
    length(Syms, NS), Arr =.. [s|Syms], NS > 0,
    read_lines(Calls, Pairs),
    foldl(classify(Arr, NS), Pairs, r([], 0, 0), r(Named, Outside, Unknown)),
    sort(Named, Observed),
    length(Observed, NO),
    partition(covered, Observed, Covered, Missing0),
    length(Covered, NC),
    partition(given_up, Missing0, GivenUp, Missing1),
    partition(through_inlined, Missing1, Inlined, Missing),
    length(GivenUp, NG), length(Inlined, NI), length(Missing, NM),
    format("observed caller->callee pairs in the program: ~w~n", [NO]),
    format("  edges of the static call graph: ~w~n", [NC]),
    format("  from functions the translator gave up: ~w~n", [NG]),
    format("  paths of the graph through functions GCC inlined: ~w~n", [NI]),
    format("  missing: ~w~n", [NM]),
    format("call sites outside the program: ~w; callees not named: ~w~n", [Outside, Unknown]),
    forall(member(A-B, GivenUp), format("  given up: ~w -> ~w~n", [A, B])),
    forall(member(A-B, Inlined), format("  through inlined: ~w -> ~w~n", [A, B])),
    forall(member(A-B, Missing), format("  MISSING: ~w -> ~w~n", [A, B])),
    vn_indirect_stats(p, Sites, Targets, Avg),
    format("indirect call sites: ~w, targets: ~w, average targets per site: ~2f~n",
           [Sites, Targets, Avg]),
    (   Missing == [] -> halt(0) ; halt(1) ).

% Text symbols of the program, ascending: Address-Name.
read_symbols(File, Syms) :-
    read_lines(File, Lines),
    findall(A-N, ( member(L, Lines), split_string(L, " ", "", [AS, T, NS]),
                   memberchk(T, ["T", "t"]),
                   \+ sub_string(NS, 0, _, _, "."),      % local labels
                   string_concat("0x", AS, HS), number_string(A, HS),
                   atom_string(N0, NS), plain_name(N0, N) ),
            Syms0),
    keysort(Syms0, Syms).

plain_name(N0, N) :-             % the translator's renaming of clashing statics
    (   sub_atom(N0, B, _, 0, S), atom_concat('___', D, S), atom_number(D, _)
    ->  sub_atom(N0, 0, B, _, N)
    ;   N = N0
    ).

read_lines(File, Lines) :-
    read_file_to_string(File, S, []),
    split_string(S, "\n", "\r", Ls0),
    exclude(==(""), Ls0, Lines).

classify(Arr, NS, Line, r(P0, O0, U0), r(P, O, U)) :-
    split_string(Line, " ", "", [FS, SS]),
    number_string(F, FS), number_string(Site, SS),
    (   exact(Arr, NS, F, Callee)
    ->  % the site is the return address: the call itself is just before it
        % (after a call that does not return it may be the next function)
        Before is Site - 1,
        (   text_end(End), Before < End, enclosing(Arr, NS, Before, Caller)
        ->  P = [Caller-Callee|P0], O = O0
        ;   P = P0, O is O0 + 1
        ),
        U = U0
    ;   P = P0, O = O0, U is U0 + 1
    ).

exact(Arr, NS, A, Name) :- enclosing(Arr, NS, A, Name, A).
enclosing(Arr, NS, A, Name) :- enclosing(Arr, NS, A, Name, _).

% binary search for the last symbol at or below A
enclosing(Arr, NS, A, Name, Start) :-
    arg(1, Arr, S1-_), A >= S1,
    search(Arr, 1, NS, A, I),
    arg(I, Arr, Start-Name),
    \+ ignored(Name).

search(_, L, L, _, L) :- !.
search(Arr, L, H, A, I) :-
    M is (L + H + 1) // 2,
    arg(M, Arr, S-_),
    (   S =< A -> search(Arr, M, H, A, I) ; M1 is M - 1, search(Arr, L, M1, A, I) ).

% code of the C library's start-up and of the hook itself
ignored(N) :- sub_atom(N, 0, _, _, '__x86.'), !.
ignored(N) :- memberchk(N, [write_calls, frame_dummy, register_tm_clones, deregister_tm_clones,
                            '__do_global_dtors_aux', '_start', '_init', '_fini',
                            '__libc_csu_init', '__libc_csu_fini', '_dl_relocate_static_pie']).

covered(A-B) :-
    atom_concat(fn_, A, FA), atom_concat(fn_, B, FB),
    (   vn_call_edge(p, FA, FB, _) -> true
    ;   renamed(FA, FA1), renamed(FB, FB1), vn_call_edge(p, FA1, FB1, _)
    ).

% a static function varnel renamed on merging: fn_f___N
renamed(F, F1) :- p:func(_, F1, _, _, _), plain_name(F1, F).

% GCC inlines always_inline functions (SQLite's SQLITE_INLINE) even at -O0;
% the instrumented inlined code reports its calls from the caller, so A->B
% stands for A->X->B (or A->X->Y->B) of the graph.
through_inlined(A-B) :-
    atom_concat(fn_, A, FA0), atom_concat(fn_, B, FB0),
    renamed(FA0, FA), renamed(FB0, FB),
    vn_call_edge(p, FA, X, _), X \== FB,
    (   vn_call_edge(p, X, FB, _)
    ->  true
    ;   vn_call_edge(p, X, Y, _), vn_call_edge(p, Y, FB, _)
    ), !.

given_up(A-_) :-
    atom_concat(fn_, A, FA),
    \+ ( renamed(FA, F1), p:func(_, F1, _, _, entry(_)) ).

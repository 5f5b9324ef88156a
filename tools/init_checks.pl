% Prints C code that checks the initial values a detail file states against
% the program itself: appended to the source the files were made from, built
% with gcc -m32 and run, it compares every init/3 fact with the element the
% compiled program holds before main starts, and prints
% "init check: N values, M differ" (and each difference).
%   swipl tools/init_checks.pl -- FACTS DETAIL > checks.c
% Values given as C text, infinities and NaNs are not checked.

:- initialization(main, main).
:- dynamic var/2, init/3, var_type/2.

main :-
    current_prolog_flag(argv, [Facts, Detail|_]),
    load_files([Facts, Detail], [silent(true)]),
    format("#include <stdio.h>~n#include <string.h>~n"),
    format("__attribute__((constructor)) static void varnel_init_check(void) {~n"),
    format("  int values = 0, differ = 0;~n"),
    forall(init(V, Path, Value), check(V, Path, Value)),
    format("  printf(\"init check: %d values, %d differ\\n\", values, differ);~n}~n").

c_name(V, Name) :-
    var(V, Prefixed),
    (   atom_concat(global_, Name, Prefixed) -> true
    ;   atom_concat(fn_, Name, Prefixed)
    ).

c_path([], "").
c_path([field(F)|Rest], Text) :- c_path(Rest, R), format(string(Text), ".~w~s", [F, R]).
c_path([index(N)|Rest], Text) :- integer(N), c_path(Rest, R), format(string(Text), "[~w]~s", [N, R]).

c_string(Atom, Text) :-
    atom_codes(Atom, Codes),
    maplist(c_char, Codes, Pieces),
    atomics_to_string(Pieces, Text).

c_char(C, S) :-
    (   C >= 32, C =< 126, C \== 92, C \== 34
    ->  format(string(S), "~c", [C])
    ;   format(string(S), "\\~|~`0t~8r~3+", [C])
    ).

condition(X, int(N), Cond) :-
    (   N < 0
    ->  format(string(Cond), "(long long)(~s) == ~wLL", [X, N])
    ;   format(string(Cond), "(unsigned long long)(~s) == ~wULL", [X, N])
    ).
condition(X, float(F), Cond) :-
    float(F), F =:= F, abs(F) =< 1.0e308,
    format(string(Cond), "(~s) == ~17e", [X, F]).
condition(X, string(S), Cond) :-
    c_string(S, C),
    format(string(Cond), "strcmp((const char *)(~s), \"~s\") == 0", [X, C]).
condition(X, addr(V, Path), Cond) :-
    c_name(V, Name), c_path(Path, P),
    format(string(Cond), "(const void *)(~s) == (const void *)&~w~s", [X, Name, P]).

check(V, Path, Value) :-
    (   c_name(V, Name), c_path(Path, P),
        format(string(X), "~w~s", [Name, P]),
        condition(X, Value, Cond)
    ->  c_string(X, Shown),
        format("  values++; if (!(~s)) { differ++; printf(\"differs: %s\\n\", \"~s\"); }~n",
               [Cond, Shown])
    ;   true
    ).

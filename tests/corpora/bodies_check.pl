% Every function of a fact file has a body: its func clause has a non-empty
% entry. Functions with inline assembly, which the translation gives up
% unless it strips the assembly, may be named after the file.
%   swipl --on-error=status tests/corpora/bodies_check.pl -- FILE [FUNCTION...]
% Prints each function without a body and exits 1 when there is one.

:- initialization(main, main).

:- dynamic prog/3, func/5, stmt/2, expr/2, var/2.

main :-
    current_prolog_flag(argv, [File|Exempt]),
    load_files(File, [silent(true)]),
    aggregate_all(count, func(_, _, _, _, _), Functions),
    findall(Name, without_body(Name, Exempt), Missing),
    length(Missing, Lost),
    format("~w functions, ~w without a body~n", [Functions, Lost]),
    forall(member(Name, Missing), format(user_error, "no body: ~w~n", [Name])),
    (   Missing == [] -> true ; halt(1) ).

without_body(Name, Exempt) :-
    func(_, FnName, _, _, entry()),
    atom_concat(fn_, Name, FnName),
    \+ memberchk(Name, Exempt).

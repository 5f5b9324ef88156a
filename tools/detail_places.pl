% Places of a fact file's functions and statements, as its detail file gives
% them, for comparison with what GCC reports.
%   swipl tools/detail_places.pl -- FACTS DETAIL functions
%       prints "NAME FILE:LINE:COL" for every function with a body
%   swipl tools/detail_places.pl -- FACTS DETAIL statements
%       prints every statement whose line is not inside its function: before
%       the function's own line, or at or after the line of the next function
%       defined in the same file; exits 1 when there is one. Functions
%       without a place (the init function) are not asked.

:- initialization(main, main).
:- dynamic func/5, stmt/2, expr/2, var/2, prog/3, loc/4, stmt_func/2.

main :-
    current_prolog_flag(argv, [Facts, Detail, Mode|_]),
    load_files([Facts, Detail], [silent(true)]),
    mode(Mode).

body(F, Name, File, Line, Col) :-
    func(F, FnName, _, _, entry(_)),
    atom_concat(fn_, Name, FnName),
    loc(F, File, Line, Col).

mode(functions) :-
    forall(body(_, Name, File, Line, Col), format("~w ~w:~w:~w~n", [Name, File, Line, Col])).
mode(statements) :-
    findall(File-Line-F, body(F, _, File, Line, _), Starts0),
    msort(Starts0, Starts),
    ranges(Starts),
    % (the init function has no place: its statements take their globals')
    findall(bad(S, F, File:L),
            (stmt_func(S, F), range(F, _, _, _), loc(S, File, L, _), \+ inside(F, File, L)),
            Bad),
    length(Bad, N),
    forall(member(B, Bad), format("~w~n", [B])),
    aggregate_all(count, stmt_func(_, _), All),
    format(user_error, "~w statements, ~w outside their functions~n", [All, N]),
    (   N =:= 0 -> true ; halt(1) ).

:- dynamic range/4.

% range(F, File, Start, End): F's lines run from Start to before End, the
% start of the next function of the same file (inf for the last).
ranges([]).
ranges([File-Start-F|Rest]) :-
    (   Rest = [File-Next-_|_], Next > Start -> End = Next ; End = inf ),
    assertz(range(F, File, Start, End)),
    ranges(Rest).

inside(F, File, L) :-
    range(F, File, Start, End),
    L >= Start,
    (   End == inf -> true ; L < End ).

:- module(varnel_load,
          [ vn_load/2,            % +Module, +FactFile
            vn_load/3,            % +Module, +FactFile, +DetailFile
            vn_load/4,            % +Module, +FactFile, +DetailFile|none, +Options
            vn_has_detail/1,      % +Module
            vn_function/3,        % +Module, ?F, ?Name
            vn_c_name/2,          % +FactName, -CName
            vn_var_name/3,        % +Module, ?V, ?Name
            vn_entry_function/2   % +Module, -F
          ]).
/** <module> Loading a fact file (and its detail file) into a module of its own

Each program lives in the module the caller names, so that two programs can be
loaded side by side: vn_load(a, 'a.pl'), vn_load(b, 'b.pl'). The relations
prog/3, func/5, stmt/2, expr/2 and var/2 of the fact file (and the detail
relations, when a detail file is given) are then a:stmt(S, K) and so on, and
every analysis of this library takes the module as its first argument and keeps
its results there too.

Option qlf(true) (or VARNEL_QLF=1 in the environment) loads through a
quick-load file (FILE.qlf beside FILE, made by qcompile/1 on the first load and
reused while it is newer than FILE): Lua's 2.3 MB fact file then loads in
0.16 s instead of 0.9 s.
*/

:- use_module(library(lists)).

:- dynamic detail_loaded/1.

vn_load(M, Facts) :- vn_load(M, Facts, none, []).
vn_load(M, Facts, Detail) :- vn_load(M, Facts, Detail, []).

vn_load(M, Facts, Detail, Options) :-
    must_be(atom, M),
    (   option_qlf(Options)
    ->  Load = qlf
    ;   Load = plain
    ),
    load_into(M, Facts, Load),
    retractall(detail_loaded(M)),
    (   Detail == none
    ->  true
    ;   load_into(M, Detail, Load),
        assertz(detail_loaded(M))
    ),
    forall(relation(R), ensure_defined(M, R)).

% A file is compiled into one module only; the same file wanted in a second
% module is read clause by clause into it.
load_into(M, File, Load) :-
    absolute_file_name(File, Path, [access(read), file_errors(error)]),
    (   source_file_property(Path, module(Other)), Other \== M
    ->  assert_file(M, Path)
    ;   source_file_property(Path, load_context(Other, _, _)), Other \== M
    ->  assert_file(M, Path)
    ;   Load == qlf
    ->  file_name_extension(Base, _, Path),
        file_name_extension(Base, qlf, Qlf),
        (   exists_file(Qlf), time_file(Qlf, TQ), time_file(Path, TP), TQ > TP
        ->  load_files(M:Qlf, [silent(true)])
        ;   qcompile(M:Path)              % compiles, writes Qlf and loads
        )
    ;   load_files(M:Path, [silent(true)])
    ).

assert_file(M, Path) :-
    setup_call_cleanup(open(Path, read, In),
                       assert_terms(M, In),
                       close(In)).

assert_terms(M, In) :-
    read_term(In, T, []),
    (   T == end_of_file
    ->  true
    ;   (   T = (:- _) -> true
        ;   functor(T, N, A), ( current_predicate(M:N/A) -> true ; dynamic(M:N/A) ),
            assertz(M:T)
        ),
        assert_terms(M, In)
    ).

option_qlf(Options) :- memberchk(qlf(true), Options), !.
option_qlf(_) :- getenv('VARNEL_QLF', V), V \== '', V \== '0'.

% Relations the analyses ask for, declared when a file does not define them:
% those of the fact file, then every relation of the detail file.
relation(prog/3). relation(func/5). relation(stmt/2). relation(expr/2). relation(var/2).
relation(loc/4). relation(stmt_func/2). relation(stmt_parent/2).
relation(field_owner/4). relation(var_type/2). relation(func_type/2).
relation(expr_type/2). relation(comp/3). relation(comp_field/6).
relation(storage/2). relation(defined_in/2). relation(link_name/2).
relation(typedef/2).
relation(enum_item/3). relation(int_exact/3). relation(char_const/2).
relation(float_exact/2). relation(init/3). relation(gave_up/2). relation(gave_up_for_asm/1).
relation(machine/3).

ensure_defined(M, Name/Arity) :-
    (   current_predicate(M:Name/Arity)
    ->  true
    ;   dynamic(M:Name/Arity)
    ).

vn_has_detail(M) :- detail_loaded(M).

%!  vn_function(+M, ?F, ?Name) is nondet.
%   F is a defined function and Name its name in the facts (fn_...).
vn_function(M, F, Name) :- M:func(F, Name, _, _, _).

%!  vn_c_name(+FactName, -CName) is det.
%   The C name of a fact-file variable or function name (its prefix removed).
vn_c_name(Name, C) :-
    (   atom_concat(fn_, C0, Name) -> C = C0
    ;   atom_concat(global_, C0, Name) -> C = C0
    ;   C = Name
    ).

vn_var_name(M, V, Name) :- M:var(V, Name).

%!  vn_entry_function(+M, -F) is semidet.
%   The function whose body is the program's entry statement.
vn_entry_function(M, F) :-
    M:prog(_, _, entry(S)),
    M:func(F, _, _, _, entry(S)), !.

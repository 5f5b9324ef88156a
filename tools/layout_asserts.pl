% Prints C static assertions of the layouts a detail file states: the size
% and alignment of every struct and union, and the offset of every member
% that is not a bit-field. Appended to the source the detail file was made
% from and compiled with gcc -m32, they check the layouts against GCC's.
%   swipl tools/layout_asserts.pl -- DETAIL-FILE > asserts.c
% Types whose tag the front end made up (anonymous ones) have no name in C
% and are left out, as are members without a name.

:- initialization(main, main).
:- dynamic comp/3, comp_field/6.

main :-
    current_prolog_flag(argv, [File|_]),
    load_files(File, [silent(true)]),
    forall(comp(C, Size, Align), comp_asserts(C, Size, Align)).

c_type(struct(T), Text) :- named_tag(T), format(atom(Text), "struct ~w", [T]).
c_type(union(T), Text) :- named_tag(T), format(atom(Text), "union ~w", [T]).

named_tag(T) :- \+ sub_atom(T, 0, _, _, '__anon').

comp_asserts(C, Size, Align) :-
    (   c_type(C, T)
    ->  format("_Static_assert(sizeof(~w) == ~w, \"size of ~w\");~n", [T, Size, T]),
        format("_Static_assert(_Alignof(~w) == ~w, \"alignment of ~w\");~n", [T, Align, T]),
        forall(( comp_field(C, _, F, _, Bits, none),
                 integer(Bits),
                 \+ sub_atom(F, 0, _, _, '___missing_field_name'),
                 \+ sub_atom(F, 0, _, _, '__annonCompField') ),
               ( Bytes is Bits // 8,
                 format("_Static_assert(__builtin_offsetof(~w, ~w) == ~w, \"offset of ~w.~w\");~n",
                        [T, F, Bytes, T, F]) ))
    ;   true
    ).

% Detail facts for detail_facts.pl: struct a and struct b both have a field
% fn; main stores inc in a.fn, dec in b.fn and calls through a.fn.
loc(f3, 'two.c', 10, 5).
loc(s5, 'two.c', 11, 3).
loc(s6, 'two.c', 12, 3).
loc(s7, 'two.c', 13, 3).
stmt_func(s9, f3). stmt_func(s5, f3). stmt_func(s6, f3). stmt_func(s7, f3). stmt_func(s8, f3).
stmt_func(s1, f1). stmt_func(s2, f2).
field_owner(e7, 1, fn, struct(a)).
field_owner(e9, 1, fn, struct(b)).

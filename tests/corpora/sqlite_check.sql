-- Run by the original and the merged sqlite3 shell: the output must match.
CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, score REAL, tag BLOB);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)
INSERT INTO t(name, score, tag) SELECT 'name' || i, (i * 37 % 101) / 7.0, x'00ff' FROM n;
SELECT count(*), sum(score), min(name), max(name), avg(length(name)) FROM t;
CREATE INDEX t_score ON t(score);
SELECT id, name, printf('%.3f', score) FROM t WHERE score > 14 ORDER BY score DESC, id LIMIT 5;
UPDATE t SET name = upper(name) WHERE id % 50 = 0;
DELETE FROM t WHERE id % 3 = 0;
SELECT group_concat(name, ',') FROM (SELECT name FROM t WHERE id < 20 ORDER BY id);
SELECT score > 7 AS hi, count(*), total(id) FROM t GROUP BY hi ORDER BY hi;
CREATE TABLE u(k TEXT PRIMARY KEY, v INTEGER) WITHOUT ROWID;
INSERT INTO u VALUES ('b', 2), ('a', 1), ('c', 3);
SELECT t.id, u.v FROM t JOIN u ON t.id = u.v ORDER BY t.id;
SELECT substr('hello world', 2, 5), replace('banana', 'an', 'AN'), instr('abcdef', 'cd'),
       hex(zeroblob(3)), typeof(1.5), 7 / 2, 7 % 3, -7 / 2, 1 << 40, abs(-5), round(2.567, 2);
SELECT json_object('a', 1, 'b', json_array(1, 2, 3)), json_extract('{"x":{"y":[5,6]}}', '$.x.y[1]');
SELECT name, row_number() OVER (ORDER BY score, id) FROM t WHERE id < 12 ORDER BY id;
BEGIN; INSERT INTO u VALUES ('d', 4); ROLLBACK;
SELECT count(*) FROM u;
CREATE VIEW v AS SELECT id * 2 AS d FROM t WHERE id < 10;
SELECT sum(d), quote('it''s'), coalesce(NULL, 'x'), nullif(3, 3) IS NULL FROM v;
SELECT date('2024-02-28', '+1 day'), strftime('%Y-%j', '2023-12-31');
PRAGMA integrity_check;

-- Run by the original and the merged Lua interpreter: the output must match.
-- Nothing here depends on addresses or on the order of hashed keys.

-- tables
local t = {}
for i = 1, 10 do t[i] = i * i end
table.insert(t, 1, 0)
print(#t, table.concat(t, ","))
table.sort(t, function(a, b) return a > b end)
print(table.concat(t, " "))
table.remove(t, 2)
print(#t, t[1], t[#t], table.unpack({1, 2, 3}))
local m = {alpha = 1, beta = 2, gamma = 3}
local keys = {}
for k in pairs(m) do keys[#keys + 1] = k end
table.sort(keys)
print(table.concat(keys, ","), m.beta, rawlen(t), next({}))
local big = {}
for i = 1, 1000 do big["k" .. i] = i end
local sum = 0
for _, v in pairs(big) do sum = sum + v end
print(sum)

-- closures
local function counter()
  local n = 0
  return function() n = n + 1; return n end
end
local c1, c2 = counter(), counter()
c1(); c1()
print(c1(), c2())
local adders = {}
for i = 1, 3 do adders[i] = function(x) return x + i end end
print(adders[1](10), adders[3](10))
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
print(fib(20))
local function vararg(...) return select("#", ...), ... end
print(vararg(1, nil, 3))

-- strings
local s = "Hello, Lua world"
print(s:upper(), s:len(), s:sub(8, 10), s:rep(2, "|"), s:reverse())
print(string.format("%5.2f|%d|%s|%q|%x|%-5s|%g", math.pi, 42, "x", "a\nb", 255, "ab", 1e20))
print(s:find("Lua"), s:match("(%a+) world"), (s:gsub("o", "0")))
for w in s:gmatch("%a+") do io.write(w, ";") end
print()
print(("%d items"):format(3), string.byte("A"), string.char(72, 105), ("x"):rep(3))
print(utf8.char(72, 228, 8364), #utf8.char(8364), utf8.len("häll€"))
print(string.pack and #string.pack("i4i8", 1, 2), tostring(12):len(), tonumber("0x1F"), tonumber("z", 36))

-- errors
local ok, err = pcall(function() error("boom") end)
print(ok, err)
ok, err = pcall(function() error({code = 7}) end)
print(ok, type(err), err.code)
ok, err = pcall(function() local x = nil; return x.field end)
print(ok, err)
print(select("#", pcall(error)))
print(xpcall(function() return 1 + {} end, function(msg) return "handled: " .. msg end))
print(pcall(string.rep))
print(load("return 1 + 2")(), load("syntax error here"))
print(pcall(setmetatable, 1, {}))

-- metatables, coroutines, numbers
local V = {}
V.__index = V
V.__add = function(a, b) return setmetatable({x = a.x + b.x}, V) end
V.__tostring = function(v) return "V(" .. v.x .. ")" end
print(tostring(setmetatable({x = 1}, V) + setmetatable({x = 2}, V)))
local co = coroutine.wrap(function(a) local b = coroutine.yield(a + 1); return b * 2 end)
print(co(1), co(10))
print(7 // 2, 7 / 2, 7 % 3, 2 ^ 10, math.maxinteger, 1e300 * 10, -7 // 2, 3 | 5, 6 ~ 3)
print(math.tointeger(3.0), string.format("%.14g", 0.1 + 0.2), math.floor(-3.5), math.abs(-4))
print(os.time({year = 2020, month = 1, day = 1, hour = 12}) - os.time({year = 2020, month = 1, day = 1, hour = 0}))

# Run by the original and the merged jimsh: the output must match.
proc fib {n} { if {$n < 2} { return $n }; expr {[fib [expr {$n - 1}]] + [fib [expr {$n - 2}]]} }
puts "fib: [fib 18]"
set l {}
for {set i 0} {$i < 20} {incr i} { lappend l [expr {($i * 7919) % 101}] }
puts "sorted: [lsort -integer $l]"
puts "rev: [lreverse [lrange $l 0 5]] len [llength $l] idx [lsearch $l 42]"
set d [dict create a 1 b 2]
dict set d c 3
dict incr d a 10
puts "dict: [dict get $d a] [lsort [dict keys $d]] [dict size $d]"
array set arr {x 1 y 2 z 3}
set s 0
foreach k [lsort [array names arr]] { incr s $arr($k) }
puts "array: $s [array size arr]"
puts "string: [string toupper hello] [string length abcdef] [string range abcdef 1 3] [string repeat ab 3]"
puts "map: [string map {a 1 b 2} abcab] first [string first c abcabc] match [string match a*c abbbc]"
puts "format: [format {%5d|%-6s|%.3f|%x|%c} 42 hi 3.14159 255 65]"
puts "expr: [expr {2**40}] [expr {7 / 2}] [expr {-7 % 3}] [expr {1.5 * 4}] [expr {int(1e10) >> 3}]"
if {[regexp {([a-z]+)([0-9]+)} "abc123def" all word num]} { puts "regexp: $all $word $num" }
puts "regsub: [regsub -all {[aeiou]} "programming language" _]"
set r [catch {error "boom"} msg]
puts "catch: $r $msg"
try { expr {1 / 0} } on error {e} { puts "try: $e" }
proc counter {} { upvar 1 count c; incr c }
set count 5; counter; counter
puts "upvar: $count"
set total 0
foreach {a b} {1 2 3 4 5 6} { incr total [expr {$a * $b}] }
puts "foreach: $total"
set str ""
for {set i 0} {$i < 200} {incr i} { append str [format %03d $i] }
puts "append: [string length $str] [string range $str 297 305]"
puts "split/join: [join [split "a,b,,c" ,] |]"
puts "lmap: [lmap x {1 2 3 4} { expr {$x * $x} }]"
set h 0
foreach w [split "the quick brown fox jumps over the lazy dog" " "] { set h [expr {($h * 31 + [string length $w]) & 0xffffff}] }
puts "hash: $h"
proc apply_twice {f x} { $f [$f $x] }
proc inc {x} { expr {$x + 1} }
puts "apply: [apply_twice inc 5] [lsort -decreasing {b a c}] [string is integer 12x]"
puts "info: [info exists count] [llength [info commands fib]]"
set big 1
for {set i 0} {$i < 62} {incr i} { set big [expr {$big * 2}] }
puts "big: $big [expr {$big - 1}]"

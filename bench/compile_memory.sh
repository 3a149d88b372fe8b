#!/usr/bin/env bash
# Compile memory benchmark: the peak memory and CPU time of compiling one large script, for four
# kinds of generated code of about 10 MB each (a mix of statements, tiny statements, long
# expressions, strings). Each script starts with `exit`, so the run is the compile alone.
# Prints, per kind: the peak resident memory above that of an empty run in bytes per source byte,
# the bytecode made in bytes per source byte (instructions times INS_BYTES, the size of one
# instruction, plus 16 bytes a constant), the peak over the bytecode, and the best CPU time.
# Usage: bench/compile_memory.sh PATH/TO/brindle [MEGABYTES]
set -euo pipefail
brindle=${1:?usage: bench/compile_memory.sh PATH/TO/brindle [MEGABYTES]}
mb=${2:-10}
# The size of one machine instruction (vm::Ins); the bytecode's size is the count times this.
ins_bytes=${INS_BYTES:-48}
source "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$mb" <<'PY'
import random, sys
work, size = sys.argv[1], int(sys.argv[2]) << 20
def names(prefix, n):
    return [f"{prefix}{i}" for i in range(n)]
v = names("v", 200)
def expr(r, terms):
    out = [r.choice(v)]
    for _ in range(terms - 1):
        op = r.choice(["+", "-", "*", "/", "<", "==", "&&", "|"])
        t = r.choice(v) if r.random() < 0.7 else str(r.randint(1, 999))
        out.append(f"{op} {t}")
    return " ".join(out)
def mixed(r):
    k = r.randrange(10)
    a, b, c = r.choice(v), r.choice(v), r.choice(v)
    if k == 0: return f"{a} = {b} + {c} * {r.randint(2, 99)};"
    if k == 1: return f"if ({a} > {b}) {{ {c} += 1; }} else {{ {c} -= 1; }}"
    if k == 2: return f"for (i = 0; i < {r.randint(2, 50)}; i += 1) {{ {a}[i] = i * {b}; }}"
    if k == 3: return f"{a} = string({b}) + \"unit {r.randint(0, 9999)}\";"
    if k == 4: return f"{a} = max({b}, {c}, abs({a} - {r.randint(1, 9)}));"
    if k == 5: return f"while ({a} < {b}) {{ {a} += {c}; if {a} > 100 break; }}"
    if k == 6: return f"with ({a}) {{ x += {b}; y = {c}.y; }}"
    if k == 7: return f"var t{r.randrange(20)}; {a} = {b}[{c}, 2] - {expr(r, 3)};"
    if k == 8: return f"switch ({a}) {{ case 1: {b} = 2; break; case \"s\": {c} = 3; break; default: {b} = 0; }}"
    return f"repeat ({a}) {{ {b} = -{c}; show_debug_message({b}); }}"
kinds = {
    "mixed": mixed,
    "tiny": lambda r: f"{r.choice(v)}={r.randint(0, 9)};",
    "expressions": lambda r: f"{r.choice(v)} = {expr(r, 40)};",
    "strings": lambda r: f"{r.choice(v)} = \"{'text of a string ' * r.randint(1, 4)}{r.randint(0, 99999)}\";",
}
for name, gen in kinds.items():
    r = random.Random(1)
    parts, n = ["exit;\n"], 0
    while n < size:
        s = gen(r) + "\n"
        parts.append(s)
        n += len(s)
    with open(f"{work}/{name}.bscript", "w") as f:
        f.write("".join(parts))
PY
: >"$work/empty.bscript"

peak_kb() { /usr/bin/time -f "%M" -o "$work/rss" "$brindle" exec "$1" >/dev/null 2>&1; cat "$work/rss"; }
best_kb() {
    local b="" k _
    for _ in $(seq "${BENCH_RUNS:-3}"); do
        k=$(peak_kb "$1")
        if [ -z "$b" ] || [ "$k" -lt "$b" ]; then b=$k; fi
    done
    echo "$b"
}
empty=$(best_kb "$work/empty.bscript")
printf '%-12s %10s %10s %8s %8s\n' "script" "peak B/B" "code B/B" "peak/code" "CPU s"
for kind in mixed tiny expressions strings; do
    f="$work/$kind.bscript"
    bytes=$(stat -c %s "$f")
    peak=$(best_kb "$f")
    read -r ins consts < <("$brindle" exec --dump-bytecode "$f" 2>/dev/null |
        awk '/^; [0-9]+ instructions/ { n += $2 } / PushConst / { k++ } END { print n + 0, k + 0 }')
    cpu=$(BENCH_RUNS=${BENCH_RUNS:-3} bench_best "$brindle" exec "$f")
    awk -v p="$peak" -v e="$empty" -v b="$bytes" -v n="$ins" -v k="$consts" -v w="$ins_bytes" -v c="$cpu" -v s="$kind" \
        'BEGIN { pk = (p - e) * 1024 / b; cd = (n * w + k * 16) / b;
                 printf "%-12s %10.1f %10.1f %8.2f %8.2f\n", s, pk, cd, pk / cd, c }'
done

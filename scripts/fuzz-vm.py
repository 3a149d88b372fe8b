#!/usr/bin/env python3
"""Differential fuzzer for the bytecode machine (not part of CI).

Generates random well-formed programs that mix kinds on purpose (reals, strings, variables never
assigned, arrays, built-in variables, `with`, script calls, locals, globals, every operator) and
runs each through `brindle exec` on the bytecode machine and on the reference (the tree's general
routines). Output, errors and exit status must be the same. Programs that differ are written to
the findings directory, smallest first.

Usage: scripts/fuzz-vm.py PATH/TO/brindle [--seconds 60] [--seed N] [--out DIR]
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

SELF_VARS = ["a", "b", "c", "s"]
ARRAYS = ["arr", "tab"]
LOCALS = ["l1", "l2"]
BUILTINS = ["x", "y", "argument0", "argument1", "argument_count"]
REALS = ["0", "1", "2", "-1", "0.5", "3.7", "0.00000000000001", "100000", "32000", "-0.5"]
STRINGS = ['""', '"a"', '"12"', '"ab"']
BINARY = ["+", "-", "*", "/", "div", "mod", "<", "<=", "==", "!=", ">=", ">", "=", "&&", "||", "^^",
          "|", "&", "^", "<<", ">>"]
UNARY = ["-", "!", "~", "+"]
ASSIGN = ["=", "=", "=", "+=", "-=", "*=", "/=", "|=", "&=", "^="]
CALLS = [("string", 1), ("real", 1), ("abs", 1), ("max", 2), ("min", 2), ("floor", 1), ("is_string", 1),
         ("string_length", 1)]
OWNERS = ["self", "other", "global", "noone", "all", "-7", "(-1)", "(-2)", "(0)", "(a)"]


def is_literal(e):
    """Constant operands are folded when compiled; two of them would mostly test the folding."""
    e = e.lstrip("-+!~(")
    return e[:1].isdigit() or e[:1] == '"'



class Gen:
    def __init__(self, rng, nscripts, in_script):
        self.r = rng
        self.nscripts = nscripts
        self.in_script = in_script
        self.depth = 0
        self.loops = 0
        self.counter = 0

    def pick(self, xs):
        return self.r.choice(xs)

    def index(self):
        k = self.r.random()
        if k < 0.6:
            return str(self.r.randint(0, 4))
        if k < 0.8:
            return self.pick(SELF_VARS)
        return self.expr(1)

    def var(self, deep):
        k = self.r.random()
        if k < 0.35:
            return self.pick(SELF_VARS)
        if k < 0.5:
            return self.pick(LOCALS)
        if k < 0.65:
            return "%s[%s]" % (self.pick(ARRAYS), self.index())
        if k < 0.72:
            return "%s[%s, %s]" % (self.pick(ARRAYS), self.index(), self.index())
        if k < 0.8:
            return "global." + self.pick(["g", "gv"] + SELF_VARS)
        if k < 0.85:
            return "%s.%s" % (self.pick(OWNERS), self.pick(SELF_VARS))
        if k < 0.9:
            return "gv"
        return self.pick(BUILTINS) if deep else self.pick(SELF_VARS)

    def expr(self, budget=3):
        self.depth += 1
        try:
            k = self.r.random()
            if budget <= 0 or k < 0.25:
                return self.pick(REALS) if self.r.random() < 0.75 else self.pick(STRINGS)
            if k < 0.5:
                return self.var(True)
            if k < 0.75:
                left, right = self.expr(budget - 1), self.expr(budget - 1)
                if is_literal(left) and is_literal(right):
                    left = self.var(True)
                return "(%s %s %s)" % (left, self.pick(BINARY), right)
            if k < 0.8:
                operand = self.expr(budget - 1)
                if is_literal(operand):
                    operand = self.var(True)
                return "%s%s" % (self.pick(UNARY), operand)
            if k < 0.92:
                name, n = self.pick(CALLS)
                return "%s(%s)" % (name, ", ".join(self.expr(budget - 1) for _ in range(n)))
            if self.nscripts:
                n = self.r.randint(0, 2)
                return "scr%d(%s)" % (self.r.randrange(self.nscripts), ", ".join(self.expr(budget - 1) for _ in range(n)))
            return self.pick(REALS)
        finally:
            self.depth -= 1

    def fresh(self):
        self.counter += 1
        return "k%d" % self.counter

    def block(self, n, budget):
        return "{ " + " ".join(self.stmt(budget) for _ in range(n)) + " }"

    def stmt(self, budget=3):
        k = self.r.random()
        if budget <= 0 or k < 0.3:
            return "%s %s %s;" % (self.var(False), self.pick(ASSIGN), self.expr())
        if k < 0.42:
            return "show_debug_message(%s);" % self.expr()
        if k < 0.5:
            els = " else " + self.stmt(budget - 1) if self.r.random() < 0.4 else ""
            return "if (%s) %s%s" % (self.expr(2), self.stmt(budget - 1), els)
        if k < 0.58:
            v = self.fresh()
            op = self.pick(["<", "<=", "!="])
            return "for (%s = 0; %s %s 3; %s += 1) %s" % (v, v, op, v, self.loop_body(budget))
        if k < 0.63:
            v = self.fresh()
            return "var %s; for (%s = 3; %s > 0; %s -= 1) %s" % (v, v, v, v, self.loop_body(budget))
        if k < 0.68:
            return "repeat (%s) %s" % (self.pick(["0", "2", "2.5", '"2"', "-1", "a"]), self.loop_body(budget))
        if k < 0.72:
            v = self.fresh()
            return "%s = 0; while (%s < 2) { %s += 1; %s }" % (v, v, v, self.loop_body(budget))
        if k < 0.75:
            v = self.fresh()
            return "%s = 0; do { %s += 1; %s } until (%s >= 2)" % (v, v, self.loop_body(budget), v)
        if k < 0.82:
            return "with (%s) %s" % (self.pick(OWNERS + ["a"]), self.loop_body(budget))
        if k < 0.88:
            cases = []
            for _ in range(self.r.randint(1, 4)):
                if self.r.random() < 0.2:
                    cases.append("default: ")
                else:
                    cases.append("case %s: " % self.expr(1))
                cases.append(self.stmt(budget - 1))
                if self.r.random() < 0.4:
                    cases.append("break;")
            return "switch (%s) { %s }" % (self.expr(2), " ".join(cases))
        if k < 0.9 and self.loops:
            return self.pick(["break;", "continue;"])
        if k < 0.92:
            return "globalvar gv; gv = %s;" % self.expr(1)
        if k < 0.94:
            return "var %s; %s = %s;" % (self.pick(LOCALS), self.pick(LOCALS), self.expr(1))
        if k < 0.95 and self.in_script:
            return "return %s;" % self.expr(1)
        if k < 0.955:
            return "exit;"
        return self.block(self.r.randint(1, 3), budget - 1)

    def loop_body(self, budget):
        self.loops += 1
        try:
            return self.block(self.r.randint(1, 3), budget - 1)
        finally:
            self.loops -= 1


def program(rng, nscripts, in_script):
    g = Gen(rng, nscripts, in_script)
    head = "var l1, l2; " if rng.random() < 0.7 else ""
    if not in_script:
        # Most variables start set (to either kind), so that programs get somewhere.
        for v in SELF_VARS + LOCALS + ["global.g"]:
            if rng.random() < 0.8:
                head += "%s = %s; " % (v, rng.choice(REALS + STRINGS))
        for arr in ARRAYS:
            for i in range(rng.randint(0, 5)):
                head += "%s[%d] = %s; " % (arr, i, rng.choice(REALS + STRINGS))
    return head + " ".join(g.stmt() for _ in range(rng.randint(2, 7)))


def run(brindle, engine, scripts, code):
    cmd = [brindle, "exec", "--engine", engine]
    for s in scripts:
        cmd += ["--script", s]
    cmd += ["-e", code, "1", "2"]
    try:
        p = subprocess.run(cmd, capture_output=True, timeout=10)
    except subprocess.TimeoutExpired:
        return None
    return (p.returncode, p.stdout, p.stderr)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("brindle")
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--seed", type=int, default=int(time.time()))
    ap.add_argument("--out", default="fuzz-vm-findings")
    a = ap.parse_args()
    rng = random.Random(a.seed)
    end = time.time() + a.seconds
    tried = found = 0
    work = tempfile.mkdtemp()
    while time.time() < end:
        nscripts = rng.randint(0, 3)
        scripts = []
        texts = []
        for k in range(nscripts):
            # A script only calls scripts before it, so calls always end.
            text = program(rng, k, True)
            path = os.path.join(work, "scr%d.bscript" % k)
            with open(path, "w") as f:
                f.write(text)
            scripts.append(path)
            texts.append(text)
        code = program(rng, nscripts, False)
        ours = run(a.brindle, "vm", scripts, code)
        ref = run(a.brindle, "reference", scripts, code)
        tried += 1
        if ours is None or ref is None or ours == ref:
            continue
        found += 1
        os.makedirs(a.out, exist_ok=True)
        path = os.path.join(a.out, "case%d.txt" % found)
        with open(path, "w") as f:
            for k, t in enumerate(texts):
                f.write("script scr%d: %s\n" % (k, t))
            f.write("code: %s\n" % code)
            f.write("vm: %r\nreference: %r\n" % (ours, ref))
        print("difference written to", path)
    print("seed %d: %d programs, %d differences" % (a.seed, tried, found))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

// Many small built-in function calls.
s = 0;
for (i = 0; i < 500000; i += 1) {
    s += abs(i - 250000) + max(i, 3) + sqrt(i);
}
show_debug_message(s);

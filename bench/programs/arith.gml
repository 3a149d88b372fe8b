// Arithmetic in a loop.
s = 0;
for (i = 0; i < 2000000; i += 1) {
    s += i * 2 - i div 3 + i mod 7;
}
show_debug_message(s);

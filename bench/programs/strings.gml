// Building a long string piece by piece, then cutting it.
s = "";
for (i = 0; i < 20000; i += 1) {
    s += "ab" + string(i mod 10);
}
show_debug_message(string_length(s));

// Fill and sum a 1-D array, several rounds.
total = 0;
repeat (20) {
    for (i = 0; i < 30000; i += 1) a[i] = i;
    for (i = 0; i < 30000; i += 1) total += a[i];
}
show_debug_message(total);

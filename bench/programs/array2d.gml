// Fill and sum a 2-D array, several rounds.
total = 0;
repeat (10) {
    for (i = 0; i < 300; i += 1) for (j = 0; j < 300; j += 1) b[i, j] = i + j;
    for (i = 0; i < 300; i += 1) for (j = 0; j < 300; j += 1) total += b[i, j];
}
show_debug_message(total);

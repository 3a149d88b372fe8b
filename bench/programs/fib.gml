// Recursive script calls: fib(25).
show_debug_message(fib(25));

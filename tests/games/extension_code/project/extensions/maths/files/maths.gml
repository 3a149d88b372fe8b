Lines before the first section belong to none.
#define ext_add
return argument0 + argument1;
#define   count_them  
return argument_count;
#define ext_say
show_debug_message('says ' + argument0 + ' ' + string(argument1));
#define maths_init
show_debug_message('init');
#define maths_final
show_debug_message('final');

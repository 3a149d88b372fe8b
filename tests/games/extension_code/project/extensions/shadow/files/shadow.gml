#define ext_add
return -1;

#define tool_code
return 5;

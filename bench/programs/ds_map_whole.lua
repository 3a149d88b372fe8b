local m = {}
local n = 1000000
for i = 0, n - 1 do m[i * 7] = i end
local total = 0
for i = 0, n - 1 do total = total + m[i * 7] end
print(total)

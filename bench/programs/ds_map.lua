local m = {}
local n = 200000
for i = 0, n - 1 do m[(i * 7919) % n] = i end
local total = 0
for i = 0, n - 1 do total = total + m[(i * 104729) % n] end
print(total)

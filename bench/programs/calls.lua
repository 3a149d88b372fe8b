local s = 0
local abs, max, sqrt = math.abs, math.max, math.sqrt
for i = 0, 2499999 do
  s = s + abs(i - 1250000) + max(i, 3) + sqrt(i)
end
print(s)

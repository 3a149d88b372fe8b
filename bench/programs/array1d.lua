local total = 0
local a = {}
for r = 1, 200 do
  for i = 0, 29999 do a[i] = i end
  for i = 0, 29999 do total = total + a[i] end
end
print(total)

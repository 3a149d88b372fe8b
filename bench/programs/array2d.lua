-- b[i][j] stands for the 2-D element b[i, j]: every access indexes both dimensions, as the
-- brindle program does (no row hoisted out of the inner loop).
local total = 0
local b = {}
for r = 1, 50 do
  for i = 0, 299 do
    if not b[i] then b[i] = {} end
    for j = 0, 299 do b[i][j] = i + j end
  end
  for i = 0, 299 do
    for j = 0, 299 do total = total + b[i][j] end
  end
end
print(total)

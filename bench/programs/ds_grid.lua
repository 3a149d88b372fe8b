local g = {}
for x = 0, 499 do
  local col = {}
  for y = 0, 499 do col[y] = x + y end
  g[x] = col
end
local total = 0
for k = 0, 1999 do
  local x1 = (k * 37) % 450
  local y1 = (k * 91) % 450
  local s = 0
  for x = x1, x1 + 49 do
    local col = g[x]
    for y = y1, y1 + 49 do s = s + col[y] end
  end
  total = total + s
end
print(total)

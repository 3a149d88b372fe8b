-- g[i][j] stands for the 2-D element g[i, j]: every access indexes both dimensions, as the
-- brindle program does.
local w, h = 200, 200
local g, n = {}, {}
for i = 0, w - 1 do
  g[i] = {}
  n[i] = {}
  for j = 0, h - 1 do g[i][j] = (i * 7 + j * 3) % 10 end
end
local s = 0
for r = 1, 20 do
  for i = 1, w - 2 do
    for j = 1, h - 2 do
      n[i][j] = g[i - 1][j] + g[i + 1][j] + g[i][j - 1] + g[i][j + 1]
    end
  end
  for i = 1, w - 2 do
    for j = 1, h - 2 do
      g[i][j] = n[i][j] % 10
      s = s + g[i][j]
    end
  end
end
print(string.format("%d", s))

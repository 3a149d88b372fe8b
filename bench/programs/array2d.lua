local total = 0
local b = {}
for r = 1, 50 do
  for i = 0, 299 do
    local row = b[i] or {}
    b[i] = row
    for j = 0, 299 do row[j] = i + j end
  end
  for i = 0, 299 do
    local row = b[i]
    for j = 0, 299 do total = total + row[j] end
  end
end
print(total)

local total = 0
for r = 1, 5 do
  local l = {}
  for i = 0, 199999 do l[#l + 1] = i end
  local n = #l
  for i = 1, n do total = total + l[i] end
end
print(total)

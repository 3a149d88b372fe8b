local s = ""
for i = 0, 19999 do
  s = s .. "ab" .. tostring(i % 10)
end
print(#s)

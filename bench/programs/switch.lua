-- Chains of comparisons, as Lua has no switch.
local names = {[0] = "idle", "walk", "jump", "fall", "swim"}
local t = 0
for i = 0, 1999999 do
  local k = i % 5
  if k == 0 then t = t + 1 elseif k == 1 then t = t + 2 elseif k == 2 then t = t + 3
  elseif k == 3 then t = t + 4 else t = t + 5 end
  local n = names[i % 5]
  if n == "idle" then t = t - 1 elseif n == "walk" then t = t - 2 elseif n == "jump" then t = t - 3
  elseif n == "fall" then t = t - 4 else t = t + 1 end
end
print(t)

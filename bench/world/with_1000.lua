-- Reference for the world benchmark "with over 1,000 instances": every step, code running in
-- one controller visits every instance of an object (a `with` block) and updates two of its
-- variables. Instances are tables in an array, as a room's per-object list holds them.
local STEPS = tonumber(arg and arg[1]) or 1000
local N = 1000
local insts = {}
for i = 1, N do insts[i] = {id = 100000 + i, x = i, y = 0, hp = 100} end
local total = 0
for _ = 1, STEPS do
  for i = 1, #insts do
    local self = insts[i]
    self.x = self.x + 1
    if self.x > 640 then self.x = 0 end
    self.hp = self.hp - 0.5
    total = total + self.hp
  end
end
print(string.format("%.1f", total))

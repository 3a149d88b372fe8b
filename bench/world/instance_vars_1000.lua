-- Reference for the world benchmark "instance-variable-heavy step": 1,000 instances each run
-- their own step event every step, reading and writing their own variables.
local STEPS = tonumber(arg and arg[1]) or 1000
local N = 1000
local insts = {}
for i = 1, N do insts[i] = {x = i % 640, y = i % 480, vx = 1, vy = -1, t = 0, score = 0} end
local function step(self)
  self.t = self.t + 1
  self.x = self.x + self.vx
  self.y = self.y + self.vy
  if self.x < 0 or self.x > 640 then self.vx = -self.vx end
  if self.y < 0 or self.y > 480 then self.vy = -self.vy end
  self.score = self.score + self.t % 7
end
for _ = 1, STEPS do
  for i = 1, N do step(insts[i]) end
end
local sum = 0
for i = 1, N do sum = sum + insts[i].score end
print(sum)

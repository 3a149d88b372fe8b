-- The instance is a table, as a game object's variables are looked up by name.
local self = {px = 0, py = 0, vx = 3, vy = 2, hits = 0}
for _ = 1, 5000000 do
  self.px = self.px + self.vx; self.py = self.py + self.vy
  if self.px > 640 then self.px = self.px - 640; self.hits = self.hits + 1 end
  if self.py > 480 then self.py = self.py - 480; self.hits = self.hits + 1 end
end
print(self.hits + self.px + self.py)

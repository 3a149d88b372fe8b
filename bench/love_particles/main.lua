-- The same scene as bench/particles: a ParticleSystem of N live particles of one 16x16 image whose
-- colour and alpha change over their life (yellow to red, opaque to clear), a stream of N/100 a
-- step, each living 100 steps, falling under gravity. One step is 1/30 s of particle time,
-- whatever the frame took, so the counts match brindle's. Prints frames per second.
local n = tonumber(os.getenv("PARTICLES") or "10000")
local frames = tonumber(os.getenv("FRAMES") or "300")
local dt = 1 / 30
local ps, frame, start

function love.load()
    local image = love.graphics.newImage("ball.png")
    ps = love.graphics.newParticleSystem(image, n + n / 100)
    ps:setParticleLifetime(100 * dt)
    ps:setEmissionRate(n / (100 * dt))
    ps:setPosition(320, 390)
    ps:setEmissionArea("uniform", 50, 5)
    ps:setSpeed(2 / dt, 4 / dt)
    ps:setDirection(-math.pi / 2)
    ps:setSpread(math.pi / 3)
    ps:setLinearAcceleration(0, 0.05 / dt / dt, 0, 0.05 / dt / dt)
    ps:setColors(1, 1, 0, 1, 1, 0, 0, 0)
    for _ = 1, 100 do ps:update(dt) end
    frame = 0
end

function love.update()
    ps:update(dt)
    frame = frame + 1
    if frame == 10 then start = love.timer.getTime() end
    if frame == frames + 10 then
        print(string.format("love %d particles (%d live): %.1f frames per second", n, ps:getCount(),
                            frames / (love.timer.getTime() - start)))
        love.event.quit()
    end
end

function love.draw()
    love.graphics.draw(ps)
end

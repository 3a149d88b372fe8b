-- The same scene as bench/sprites: N sprites of one 16x16 image, each moving and bouncing off the
-- window's edges, drawn every frame. Prints frames per second after the measured frames.
local n = tonumber(os.getenv("SPRITES") or "10000")
local frames = tonumber(os.getenv("FRAMES") or "300")
local image, balls, frame, start

function love.load()
    image = love.graphics.newImage("ball.png")
    balls = {}
    for i = 1, n do
        balls[i] = {x = love.math.random() * 624, y = love.math.random() * 464,
                    hs = love.math.random() * 6 - 3, vs = love.math.random() * 6 - 3}
    end
    frame = 0
end

function love.update()
    for i = 1, n do
        local b = balls[i]
        if b.x < 0 or b.x > 624 then b.hs = -b.hs end
        if b.y < 0 or b.y > 464 then b.vs = -b.vs end
        b.x = b.x + b.hs
        b.y = b.y + b.vs
    end
    frame = frame + 1
    if frame == 10 then start = love.timer.getTime() end
    if frame == frames + 10 then
        print(string.format("love %d sprites: %.1f frames per second", n, frames / (love.timer.getTime() - start)))
        love.event.quit()
    end
end

function love.draw()
    for i = 1, n do
        local b = balls[i]
        love.graphics.draw(image, b.x, b.y)
    end
end

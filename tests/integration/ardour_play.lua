-- Plays velmarch.so in Ardour's own session engine (its "None (Dummy)"
-- backend, headless) and reads the effect's counters back through Ardour.
-- Run by ardour_test.sh, which prepares the plug-in folder and Ardour's scan:
--   ardour7-lua ardour_play.lua FOLDER SECONDS
-- Parameter "30" (index 1) holds the running second's block count and "40"
-- (index 3) its frame count, both divided by 100 as hosts see them. Each
-- second the plug-in starts them over; the last value read before a drop is
-- that second's count. Beside each, what the backend ran in the same second
-- by Ardour's own transport position. Then the state goes through Ardour's
-- session file and back.
local folder = arg[1] or "/tmp"
local seconds = tonumber(arg[2] or "6")
local rate, block = 48000, 480

local function fail(why) print("ardour: FAILED: " .. why); io.stdout:flush(); os.exit(1) end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if not backend then fail("no \"None (Dummy)\" backend") end
backend:set_sample_rate(rate)
backend:set_buffer_size(block)
if AudioEngine:start(false) ~= 0 then fail("the engine did not start") end
print(string.format("ardour: engine %s at %d Hz, %d frames a cycle",
      AudioEngine:current_backend_name(), backend:sample_rate(), backend:buffer_size()))

local session = create_session(folder .. "/session", "velmarch", rate)
if not session then fail("no session") end

local info
for p in ARDOUR.LuaAPI.list_plugins():iter() do
  if p.type == ARDOUR.PluginType.LXVST and p.unique_id == "6248" then info = p end
end
if not info then fail("Ardour's scan found no Linux VST with unique ID 6248") end
print(string.format("ardour: found \"%s\" by %s at %s", info.name, info.creator, info.path))

local tracks = session:new_audio_track(2, 2, nil, 1, "Velmarch",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front()
local proc = ARDOUR.LuaAPI.new_plugin(session, info.name, ARDOUR.PluginType.LXVST, "")
if proc:isnil() then fail("Ardour could not instantiate the plug-in") end
if track:add_processor_by_index(proc, 0, nil, true) ~= 0 then fail("no room for the plug-in") end
local plugin = proc:to_insert():plugin(0)
print(string.format("ardour: inserted \"%s\", %d parameters, parameter 1 \"%s\"",
      plugin:name(), plugin:parameter_count(),
      plugin:parameter_label(plugin:nth_parameter(1, true))))

local function param(i) return ARDOUR.LuaAPI.get_processor_param(proc, i, true) end
local function count(i) return math.floor(param(i) * 100 + 0.5) end

session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
local t0 = ARDOUR.LuaAPI.monotonic_time()
local p0 = session:transport_sample()
local lastBlocks, lastFrames, lastPosition = count(1), count(3), p0
local mark, markTime = p0, t0
local closes, judged, wrong = 0, 0, 0
while ARDOUR.LuaAPI.monotonic_time() - t0 < seconds * 1000000 do
  ARDOUR.LuaAPI.usleep(2000)
  local position = session:transport_sample()
  local now = ARDOUR.LuaAPI.monotonic_time()
  local blocks, frames = count(1), count(3)
  if blocks < lastBlocks then
    -- The plug-in closed a second since the last look: its result is what
    -- the counter held then plus what the transport ran since, less what
    -- the counter holds now (the blocks of the new second).
    local moved = position - lastPosition
    local resultBlocks = math.floor(lastBlocks + moved / block - blocks + 0.5)
    local resultFrames = math.floor(lastFrames + moved - frames + 0.5)
    local ran = (position - mark) * 1000000 / (now - markTime)
    closes = closes + 1
    if closes == 1 then
      -- The first window began when the plug-in was reset, not a second
      -- before: not a second of play.
      print(string.format("ardour: first window: %d blocks, %d frames (from the reset, not judged)",
            resultBlocks, resultFrames))
    else
      judged = judged + 1
      local ok = math.abs(resultBlocks - ran / block) <= 2 and
                 math.abs(resultFrames - resultBlocks * block) <= 1
      if not ok then wrong = wrong + 1 end
      print(string.format("ardour: second %d: parameter \"30\" counted %d blocks, \"40\" %d frames;"
            .. " the backend ran %.1f blocks, %.0f frames in that second%s", judged,
            resultBlocks, resultFrames, ran / block, ran, ok and "" or "  <- FAILED"))
    end
    mark, markTime = position, now
  end
  lastBlocks, lastFrames, lastPosition = blocks, frames, position
end
local played = session:transport_sample() - p0
local wall = (ARDOUR.LuaAPI.monotonic_time() - t0) / 1000000
session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
print(string.format("ardour: the transport ran %.0f frames in %.2f s of wall clock: %.1f %% of %d Hz",
      played, wall, played / wall / rate * 100, rate))
if judged < 2 then fail(string.format("only %d whole seconds were counted", judged)) end
if wrong > 0 then fail(string.format("%d of %d seconds counted other than the backend ran", wrong, judged)) end
print(string.format("ardour: %d seconds, each counted as the backend ran them", judged))

-- The state through Ardour's own session file: the redraw counters "50"
-- and "51" (indices 5 and 6) change only when the editor draws, which no
-- one opens here, so values set now must come back after Ardour saved the
-- session (with the plug-in's chunk), closed it and loaded it again.
local saved = { [5] = 0.37, [6] = 0.0625 }
for i, v in pairs(saved) do ARDOUR.LuaAPI.set_processor_param(proc, i, v) end
ARDOUR.LuaAPI.usleep(300000)
if session:save_state("", false, false, false, false, false) ~= 0 then fail("Ardour could not save") end
close_session()
local file = io.open(folder .. "/session/velmarch.ardour")
local xml = file and file:read("a") or ""
if file then file:close() end
local chunk = xml:match('<chunk program="0">([^<]*)</chunk>') or ""
-- 260 bytes in base64 are 348 characters; the marker -1000.0 (00 00 7A C4)
-- begins them as "AAB6xA".
print(string.format("ardour: the session file holds the plug-in's chunk: %d base64 characters, %s",
      #chunk, chunk:sub(1, 6)))
if #chunk ~= 348 or chunk:sub(1, 6) ~= "AAB6xA" then fail("no 260-byte chunk with the marker") end
local again = load_session(folder .. "/session", "velmarch")
if not again then fail("Ardour could not load the session again") end
local route = again:route_by_name("Velmarch")
local restored = route:isnil() and nil or route:nth_plugin(0)
if not restored or restored:isnil() then fail("the plug-in is gone from the loaded session") end
ARDOUR.LuaAPI.usleep(300000)
for i, v in pairs(saved) do
  local got = ARDOUR.LuaAPI.get_processor_param(restored, i, true)
  print(string.format("ardour: after loading, parameter %d is %.6f (saved %.6f)", i, got, v))
  if math.abs(got - v) > 1e-6 then fail("the loaded session lost the plug-in's state") end
end
print("ardour: the state came back through Ardour's session file")
-- Closing a session loaded a second time does not return in Ardour's Lua
-- tool (it waits on its engine); this one was only read, and its folder is
-- the test's own, so the tool ends here without closing it.
io.stdout:flush()
os.exit(0)

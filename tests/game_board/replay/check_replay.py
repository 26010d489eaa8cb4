#!/usr/bin/env python3
"""Runs vantrel-board on the replay fixtures and checks chosen fields of its
output. Usage: check_replay.py VANTREL_BOARD FIXTURE_DIR"""
import json
import os
import subprocess
import sys

board, fixtures = sys.argv[1], sys.argv[2]
failures = []
checks = 0


def run(*args):
    return subprocess.run([board, *args], capture_output=True, text=True, timeout=300)


def frames(*args):
    result = run('play', *args)
    if result.returncode != 0:
        raise AssertionError('play %s exited %d: %s' % (args, result.returncode, result.stderr[-500:]))
    return [json.loads(line) for line in result.stdout.splitlines()]


def check(name, condition, detail=''):
    global checks
    checks += 1
    if not condition:
        failures.append('%s %s' % (name, detail))


def fixture(name):
    return os.path.join(fixtures, name)


level = fixture('yard.txt')

# Two cockroaches fall into a match: gasp, two pops on two ticks, victory
# 0.5 s after the last item, one report with the placeholder name.
out = frames(level, 'yard.fall', '--frames', '60')
check('fall: 60 frames', len(out) == 60, len(out))
check('fall: one tick a frame until the victory', all(f['tick'] == f['frame'] for f in out if not f['victory']))
gone = [f for f in out if f['items_left'] == 0]
check('fall: items cleared', len(gone) > 0)
check('fall: gasp once', sum(f['sounds'].count('gasp') for f in out) == 1)
pops = [f['frame'] for f in out if any(s.startswith('pop') for s in f['sounds'])]
check('fall: one pop each, on two ticks', len(pops) == 2 and pops[1] == pops[0] + 1, pops)
won = [f for f in out if f['victory']]
check('fall: victory', len(won) > 0)
if gone and won:
    check('fall: victory 0.5 s after', won[0]['time'] - gone[0]['time'] >= 0.5 and
          won[0]['time'] - gone[0]['time'] < 0.5 + 0.0502, (gone[0]['time'], won[0]['time']))
    check('fall: place 0', won[0].get('place') == 0)
    check('fall: no place before', 'place' not in gone[0])
    reports = [r for f in out for r in f['reports']]
    check('fall: one report', len(reports) == 1 and reports[0]['player'] == 'abcdefghijklmnopqrstuvwxyz'
          and reports[0]['key'] == 'yard.fall', reports)
    check('fall: high-score dialogs', len(won[-1]['dialogs']) == 2 and 'High Scores' in won[-1]['dialogs'][0]
          and 'gold medal' in won[-1]['dialogs'][1], won[-1]['dialogs'])
    check('fall: dying flags', [p['item_state'] for p in gone[0]['pieces'] if p['code'] == 110] == [1, 1])

# The pull: one cell a move, the drag key taken and given back, the name.
out = frames(level, 'yard.pull', '--script', fixture('pull.txt'), '--gold', '1')
check('pull: stops at end', len(out) == 91, len(out))
ladybug = [[p for p in f['pieces'] if p['index'] == 0][0] for f in out]
at1 = [i for i, p in enumerate(ladybug) if p['x'] == 1]
at2 = [i for i, p in enumerate(ladybug) if p['x'] == 2]
check('pull: reaches x 1 and 2', at1 and at2)
if at1 and at2:
    check('pull: one move at x 1', out[at1[0]]['moves'] == 1, out[at1[0]]['moves'])
    check('pull: two moves at x 2', out[at2[0]]['moves'] == 2, out[at2[0]]['moves'])
    check('pull: key held while pulling', out[at1[0] - 1]['drag_keys'] == 13)
    check('pull: held piece selected', 'SELECTED' in ladybug[at1[0] - 1]['flags'])
check('pull: cursor dragging', out[5]['cursor']['state'] == 3)
reports = [r for f in out for r in f['reports']]
check('pull: two reports', [r['player'] for r in reports] == ['abcdefghijklmnopqrstuvwxyz', 'Ada'], reports)
check('pull: silver at gold + 1', any('silver medal' in d for f in out for d in f['dialogs']))
check('pull: rightful place', 'rightful place' in out[-1]['dialogs'][-1], out[-1]['dialogs'])
check('pull: name in the list', 'Ada\t2' in out[-1]['dialogs'][0], out[-1]['dialogs'])

# The rock falls onto the ladybug and rests on it.
out = frames(level, 'yard.rock', '--frames', '40')
last = {p['name']: p for p in out[-1]['pieces']}
check('rock: rests on the ladybug', last['boulder']['y'] == 2 and last['normal_item_1']['y'] == 1,
      (last['boulder']['y'], last['normal_item_1']['y']))
check('rock: levels', last['boulder']['levels'][0] == 120 and last['normal_item_1']['levels'][0] == 10)

# A description holds the board until a click.
out = frames(level, 'yard.rock', '--frames', '10', '--description')
check('description: frozen', out[-1]['tick'] == 0 and out[-1]['dialogs'] == ['The rock board'], out[-1]['dialogs'])

# Errors: a malformed script line, a missing board, a bad option.
bad = fixture('bad_script.txt')
result = run('play', level, 'yard.rock', '--script', bad)
check('bad script: status 2', result.returncode == 2, result.returncode)
check('bad script: names the line', 'line 3' in result.stderr, result.stderr[-300:])
result = run('play', level, 'yard.nothing')
check('missing board: status 2', result.returncode == 2 and 'yard.nothing' in result.stderr)
result = run('play', level, 'yard.rock', '--options', 'zz')
check('bad option: status 2', result.returncode == 2)
result = run('play', fixture('pull.txt'), 'yard.rock')
check('bad level file: status 2', result.returncode == 2, result.returncode)

# verify: every board of the level data against its solution.
result = run('verify', fixture('solved.txt'), fixture('solutions'))
check('verify solved: status 0', result.returncode == 0, result.stdout + result.stderr[-300:])
check('verify solved: lines', 'yard.fall: won in 0 moves' in result.stdout and
      'yard.pull: won in 2 moves' in result.stdout, result.stdout)
result = run('verify', level, fixture('solutions'))
check('verify missing: status 1', result.returncode == 1, result.returncode)
check('verify missing: reason', 'yard.rock: no solution' in result.stdout, result.stdout)
result = run('verify', fixture('solved.txt'), fixture('solutions'), '--gold', fixture('gold.dat'))
check('verify gold: fails the pull', result.returncode == 1 and 'gold count is 1' in result.stdout, result.stdout)

# Pests and buttons: one board of each kind, played by its solution.
pests = fixture('pests.txt')


def pieces_of(frames_, prefix):
    return [[p for p in f['pieces'] if p['name'].startswith(prefix)] for f in frames_]


def play_solution(board):
    return frames(pests, 'pests.' + board, '--script', os.path.join(fixtures, 'solutions', 'pests', 'pests.%s.txt' % board))


out = play_solution('ant')
ants = pieces_of(out, 'free_item')
climbing = [i for i, a in enumerate(ants) if a[1]['item_state'] == 2 and a[1]['y'] not in (0, 2)]
check('ant: pulled up without falling', climbing and climbing == list(range(climbing[0], climbing[-1] + 1)) and
      ants[climbing[-1] + 1][1]['y'] == 2, climbing)
check('ant: faces its pulls', any(a and a[1]['heading'] == 0 for a in ants) and
      any(a and a[1]['heading'] == 2 for a in ants))
check('ant: key 2 held while pulled', any(f['drag_keys'] == 13 for f in out))
check('ant: three moves and won', out[-1]['moves'] == 3 and out[-1]['victory'], out[-1]['moves'])

out = play_solution('mosquito')
mosquitoes = pieces_of(out, 'pushover_item')
check('mosquito: the lower one hovers', all(m[1]['y'] == 1 for m in mosquitoes if len(m) == 2 and m[1]['item_state'] == 2))
check('mosquito: shoved down by the rock', any(m and m[0]['y'] == 2 for m in mosquitoes))
check('mosquito: won without a move', out[-1]['victory'] and out[-1]['moves'] == 0)

out = play_solution('grub')
grubs = [g for g in pieces_of(out, 'immobile_item') if g and g[0]['item_state'] == 2]
rocks = pieces_of(out, 'boulder')
check('grub: never moves', grubs and all(g[0]['x'] == 3 and g[0]['y'] == 2 for g in grubs))
check('grub: the rock rests on it', rocks[len(grubs) - 1][0]['y'] == 3 and rocks[len(grubs) - 1][0]['levels'][0] == 120)
check('grub: levels', grubs and grubs[0][0]['levels'][0] == 10000)
check('grub: won in two moves', out[-1]['victory'] and out[-1]['moves'] == 2)

out = play_solution('caterpillar')
cats = pieces_of(out, 'stupid_item')
check('caterpillar: no heading', all(c['heading'] == 4 and c['next_heading'] == 4 for f in cats for c in f))
check('caterpillar: shoved one cell', any(f and f[0]['x'] == 2 for f in cats))
check('caterpillar: won in one move', out[-1]['victory'] and out[-1]['moves'] == 1)

out = play_solution('snail')
snails = pieces_of(out, 'slider_item')
running = [i for i, f in enumerate(out) if snails[i] and snails[i][0]['heading'] == 2]
check('snail: runs east', len(running) > 16, len(running))
check('snail: next heading before the run', any(s and s[0]['next_heading'] == 2 for s in snails))
check('snail: key 4 held while running', running and all(out[i]['drag_keys'] == 11 for i in running[1:]))
check('snail: one move', out[-1]['moves'] == 1 and out[-1]['victory'])

out = play_solution('hive')
bees = pieces_of(out, 'hive_item')
check('hive: first headings from the names', bees[0][0]['heading'] == 1 and bees[0][1]['heading'] == 0)
check('hive: turned left, no move', any(b and b[0]['heading'] == 2 and b[1]['heading'] == 3 for b in bees) and
      out[5]['moves'] == 0)
check('hive: clicks', sum(f['sounds'].count('click_down') for f in out) == 2 and
      sum(f['sounds'].count('click_up') for f in out) == 2)
met = [i for i, b in enumerate(bees) if b and b[0]['x'] == 1 and b[1]['x'] == 2]
check('hive: one cell each on go', met and all(b[0]['x'] <= 1 for b in bees if b))
check('hive: won in one move', out[-1]['victory'] and out[-1]['moves'] == 1)

out = play_solution('rotator')
turning = [f for f in out if f['rotating']]
check('rotator: the board turns', turning and out[-1]['orientation'] == 2)
check('rotator: no tick while it turns', len(set(f['tick'] for f in turning)) == 1)
check('rotator: grind', sum(f['sounds'].count('grind') for f in out) == 1)
spinner = pieces_of(out, 'e_spinner')
check('rotator: selected while held', any('SELECTED' in s[0]['flags'] for s in spinner) and
      'SELECTED' not in spinner[-1][0]['flags'])
check('rotator: won in one move', out[-1]['victory'] and out[-1]['moves'] == 1)
result = run('verify', pests, os.path.join(fixtures, 'solutions', 'pests'))
check('verify pests: status 0', result.returncode == 0, result.stdout + result.stderr[-300:])

# Blocks: bouncer, elevator and magic walls.
blocks = fixture('blocks.txt')


def unique_keys(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise AssertionError('duplicate keys %s' % keys)
    return dict(pairs)


def piece_track(out, index):
    return [[p for p in f['pieces'] if p['index'] == index][0] for f in out]


# The bouncer pushes the ladybug to the far wall, turns, waits ten ticks and
# travels back; its heading and pause are its own fields, given once.
result = run('play', blocks, 'blocks.bounce', '--frames', '60')
check('bounce: runs', result.returncode == 0, result.stderr[-300:])
out = [json.loads(line, object_pairs_hook=unique_keys) for line in result.stdout.splitlines()]
bouncer = piece_track(out, 1)
ladybug = piece_track(out, 2)
check('bounce: eight ticks a cell', bouncer[9]['x'] - bouncer[1]['x'] == 1.0, (bouncer[1]['x'], bouncer[9]['x']))
check('bounce: ladybug at the wall', ladybug[-1]['x'] == 5, ladybug[-1]['x'])
west = [i for i, b in enumerate(bouncer) if b['heading'] == 3]
check('bounce: turns west', len(west) > 0)
if west:
    turn_x = bouncer[west[0]]['x']
    check('bounce: turned in front of the ladybug', turn_x == 4, turn_x)
    check('bounce: west picture requested first', bouncer[west[0] - 1]['next_heading'] == 3)
    paused = [b['pause_ticks'] for b in bouncer[west[0]:] if b['x'] == turn_x]
    check('bounce: ten paused ticks', paused == list(range(9, -1, -1)), paused)
    check('bounce: travels back', bouncer[-1]['x'] < turn_x and bouncer[-1]['pause_ticks'] == 0)

# The elevator lifts the ladybug up to the ceiling and carries it down again.
out = frames(blocks, 'blocks.lift', '--frames', '60')
bug = [[p for p in f['pieces'] if p['name'] == 'normal_item_0'][0] for f in out]
lift = [[p for p in f['pieces'] if p['name'] == 'nsbouncer'][0] for f in out]
check('lift: carried', all(b['y'] == e['y'] + 1 for b, e in zip(bug, lift)))
check('lift: up to the ceiling', max(b['y'] for b in bug) == 4 and max(e['y'] for e in lift) == 3)
check('lift: turns south', any(e['heading'] == 1 for e in lift))

# Magic walls of colour 0: the cockroach of colour 0 falls through, the one
# of colour 1 rests on its wall and lights it; the ladybug of colour 2 pulled
# into a wall is refused at every tick with one buzz.
out = frames(blocks, 'blocks.magic', '--frames', '30', '--script', fixture('magic_drag.txt'))
named = lambda f, name: [p for p in f['pieces'] if p['name'] == name]
walls = [named(f, 'picky_block_0') for f in out]
check('magic: rest glow', all(abs(w['glow'] - 0.4) < 1e-6 for w in walls[0]), [w['glow'] for w in walls[0]])
last = out[-1]
check('magic: colour 0 falls through', named(last, 'undraggable_item_0')[0]['y'] == 1)
check('magic: colour 1 rests on it', named(last, 'undraggable_item_1')[0]['y'] == 3)
check('magic: the resting piece lights its wall', walls[-1][1]['glow'] > 0.9, walls[-1][1]['glow'])
check('magic: the passed wall stays at rest', all(abs(w[0]['glow'] - 0.4) < 1e-6 for w in walls),
      [w[0]['glow'] for w in walls])
check('magic: one buzz for the refused drag', sum(f['sounds'].count('buzz') for f in out) == 1)
check('magic: the ladybug stays', named(last, 'normal_item_2')[0]['x'] == 4 and last['moves'] == 0)
check('magic: the dragged-at wall flashed', max(w[2]['glow'] for w in walls) == 1.0)

# Teleporters: two rocks fall onto two entrances of one number; the first is
# sent, the second waits on its locked entrance until the exit is free; a
# rock on an entrance of a number without an exit just lands on it.
result = run('play', blocks, 'blocks.teleport', '--frames', '90')
check('teleport: runs', result.returncode == 0, result.stderr[-300:])
check('teleport: warns about the number without an exit',
      'teleporter 1 has 0 exits and 1 entrances: its entrances act as gravel' in result.stderr)
out = [json.loads(line) for line in result.stdout.splitlines()]
states = []
for f in out:
    state = named(f, 'teleport_exit_0')[0]['exit_state']
    if not states or states[-1][1] != state:
        states.append((f['tick'], state))
check('teleport: exit states', [s for _, s in states] == ['OPEN', 'ENTRANCE_OCCUPIED', 'IN_TRANSIT', 'EXIT_OCCUPIED',
                                                           'ENTRANCE_OCCUPIED', 'IN_TRANSIT', 'EXIT_OCCUPIED'], states)
transit = [t for t, s in states if s == 'IN_TRANSIT']
landed = [t for t, s in states if s == 'EXIT_OCCUPIED']
check('teleport: (8 + 2d) ticks', len(transit) == 2 and len(landed) == 2 and
      landed[0] - transit[0] == 18 and landed[1] - transit[1] == 14, states)
sends = [f['tick'] for f in out if 'electricity' in f['sounds']]
check('teleport: electricity when sent', sends == transit, (sends, transit))
rocks = [[p for p in f['pieces'] if p['name'] == 'boulder'] for f in out]
check('teleport: the second rock waits on its entrance',
      all(r[1]['y'] == 2 for r, f in zip(rocks, out) if transit[0] < f['tick'] < landed[0]))
check('teleport: both came out', (rocks[-1][0]['x'], rocks[-1][0]['y'], rocks[-1][1]['x'], rocks[-1][1]['y']) ==
      (5, 1, 5, 2), rocks[-1][:2])
check('teleport: gravel entrance keeps its rock', (rocks[-1][2]['x'], rocks[-1][2]['y']) == (6, 1), rocks[-1][2])
check('teleport: in flight far off the board', any(r[0]['x'] > 50 and 'TELEPORTING' in r[0]['flags'] for r in rocks))

# Floor tiles: gravel, zapper, web, brush, combination tiles, draggable
# gravel, redirector and spinner tiles.
tiles = fixture('tiles.txt')


def by_name(frame, name):
    return [p for p in frame['pieces'] if p['name'] == name]


def sound_count(out, name):
    return sum(f['sounds'].count(name) for f in out)


# Gravel: the cockroach falls onto its cell and rests there unchanged.
out = frames(tiles, 'tiles.gravel', '--frames', '30')
roach = by_name(out[-1], 'undraggable_item_0')[0]
gravel = by_name(out[-1], 'shadowblock')[0]
check('gravel: crossed unchanged', roach['y'] == 1 and roach['item_state'] == 2 and roach['code'] == 110, roach)
check('gravel: a shadow off the collidable set', gravel['flags'] == ['ON_BOARD', 'SHADOW'] and
      not gravel['collidable'], gravel)

# The zapper removes the cockroach in the tick it lands: no dying, no pop.
out = frames(tiles, 'tiles.zap', '--frames', '40')
gone = [f for f in out if f['items_left'] == 0]
check('zap: removed on landing', gone and gone[0]['tick'] == 16, gone[0]['tick'] if gone else None)
check('zap: one zap, no pop', sound_count(out, 'zap') == 1 and
      not any(s.startswith('pop') for f in out for s in f['sounds']))
if gone:
    roach = by_name(gone[0], 'undraggable_item_0')[0]
    check('zap: dead at once', roach['item_state'] == 1 and roach['x'] == -100, roach)
check('zap: victory', out[-1]['victory'])

# The web catches the lower cockroach and leaves; the upper one lands on
# the web's former cell once the caught one is gone.
out = frames(tiles, 'tiles.web', '--frames', '60')
web = [by_name(f, 'single_item_killer')[0] for f in out]
caught = [i for i, w in enumerate(web) if w['x'] == -100]
check('web: leaves the board', len(caught) > 0)
if caught:
    lower = by_name(out[caught[0]], 'undraggable_item_0')[0]
    check('web: the caught one dies its death', lower['item_state'] == 0 and lower['y'] == 1, lower)
    check('web: off the board', 'ON_BOARD' not in web[caught[0]]['flags'])
check('web: one twang', sound_count(out, 'twang') == 1)
upper = by_name(out[-1], 'undraggable_item_1')[0]
check('web: the other walks on', upper['item_state'] == 2 and upper['y'] == 1, upper)

# The brush paints the red cockroach blue, once, with one bloop (a painted
# piece is named by its new code).
out = frames(tiles, 'tiles.brush', '--frames', '40')
roach = piece_track(out, 0)
painted = [i for i, r in enumerate(roach) if r['color'] == 0]
check('brush: painted', painted and roach[painted[0]]['y'] == 1 and roach[painted[0]]['code'] == 110,
      roach[painted[0]] if painted else None)
check('brush: one bloop', sound_count(out, 'bloop') == 1)

# The red tile waits primed until the blue cockroach reaches the blue tile;
# then both fire together with one zap.
out = frames(tiles, 'tiles.combo', '--frames', '40')
red = [by_name(f, 'combo_tile_5')[0]['primed'] for f in out]
blue = [by_name(f, 'combo_tile_0')[0]['primed'] for f in out]
fired = [f['tick'] for f in out if f['items_left'] == 0]
check('combo: the red tile waits primed', any(r and not b for r, b in zip(red, blue)))
check('combo: both fire in one tick', fired and fired[0] == 24 and
      all(f['items_left'] == 2 for f in out if f['tick'] < 24), fired[:1])
check('combo: one zap, no pop', sound_count(out, 'zap') == 1 and
      not any(s.startswith('pop') for f in out for s in f['sounds']))
check('combo: unprimed after', not red[-1] and not blue[-1])

# Draggable gravel: one cell a move toward the gravel, refused at its cell.
out = frames(tiles, 'tiles.drag', '--script', fixture('tile_drag.txt'))
tile = [by_name(f, 'draggable_shadowblock')[0] for f in out]
check('drag: one cell', tile[-1]['x'] == 2 and out[-1]['moves'] == 1, (tile[-1]['x'], out[-1]['moves']))
check('drag: the tiles\' key while pulling', any(f['drag_keys'] == 7 for f in out) and out[-1]['drag_keys'] == 15)
check('drag: held', 'SELECTED' in tile[10]['flags'])

# The snail pulled east runs onto the north redirector: asked on the tile,
# turned on the next tick, and runs north to the wall.
out = frames(tiles, 'tiles.redirect', '--script', fixture('snail_redirect.txt'))
snail = [by_name(f, 'slider_item_2')[0] for f in out]
asked = [i for i, p in enumerate(snail) if p['next_heading'] == 0]
check('redirect: asked on the tile', asked and snail[asked[0]]['x'] == 3 and snail[asked[0]]['heading'] == 2,
      snail[asked[0]] if asked else None)
if asked:
    check('redirect: turned on the next tick', snail[asked[0] + 1]['heading'] == 0 and
          snail[asked[0] + 1]['y'] == 1.125, snail[asked[0] + 1])
check('redirect: runs north to the wall', snail[-1]['x'] == 3 and snail[-1]['y'] == 2, snail[-1])
check('redirect: one move', out[-1]['moves'] == 1)

# A rock on an east spinner tile turns the board east without a move; two
# spinner tiles west and south crossed in one tick turn it south.
out = frames(tiles, 'tiles.spin', '--frames', '40')
turning = [f for f in out if f['rotating']]
check('spin: turns on landing', turning and turning[0]['tick'] == 16, turning[0]['tick'] if turning else None)
check('spin: east, no move', out[-1]['orientation'] == 2 and all(f['moves'] == 0 for f in out))
check('spin: frozen while it turns', len(set(f['tick'] for f in turning)) == 1)
out = frames(tiles, 'tiles.spin2', '--frames', '40')
check('spin2: the smaller orientation wins', out[-1]['orientation'] == 1 and
      not any(f['orientation'] == 3 for f in out), out[-1]['orientation'])

for f in failures:
    print('FAILED: ' + f)
print('%d passed, %d failed' % (checks - len(failures), len(failures)))
sys.exit(1 if failures else 0)

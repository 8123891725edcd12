// The race, the runner and the arena each played to their result in the browser: once by the
// game's own bot (autoplay), once by a finger on the touch screen. The result is read from the
// running game (its summary hook), the program is then ended as a closed window would be, and
// what it wrote (--summary, --screenshot) must match what the hook said and show the game.
'use strict';

const assert = require('assert/strict');
const { firstFrame, until, modeBlock, pagepoint, tap, drag, readPng, pictureContent } = require('./browser');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Each mode: its scene, its summary block, the button a finger presses to begin (if any), the
// object that a finger's steering moves (if any), and how long its round may take in real time.
const MODES = [
  { scene: 'race1', block: 'race', start: 'StartButton', steered: 'Player', seconds: 150 },
  { scene: 'runner1', block: 'runner', start: null, steered: null, seconds: 120 },
  { scene: 'deck_arena', block: 'arena', start: 'PlayButton', steered: 'You', seconds: 180 },
];

function distance(a, b) {
  return Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// A finger steering over the lower half of the picture until `done`: a push held one way (up,
// right, down, left in turn), then a slow figure of eight; `after` runs after each stroke.
async function steer(page, done, after) {
  const { width, height } = await page.$eval('#canvas', (c) => ({ width: c.width, height: c.height }));
  const cx = width * 0.5, cy = height * 0.72, r = Math.min(width, height) * 0.18;
  const ways = [[0, -1], [1, 0], [0, 1], [-1, 0]];
  let turn = 0;
  while (!(await done())) {
    const from = await pagepoint(page, cx, cy);
    const points = [];
    if (turn % 2 === 0) {
      const [dx, dy] = ways[(turn / 2) % 4];
      for (let i = 1; i <= 12; i++) points.push(await pagepoint(page, cx + (r * dx * Math.min(i, 3)) / 3, cy + (r * dy * Math.min(i, 3)) / 3));
    } else {
      for (let i = 1; i <= 12; i++) {
        const a = (i / 12) * Math.PI * 2;
        points.push(await pagepoint(page, cx + r * Math.sin(a), cy - r * Math.sin(a) * Math.cos(a)));
      }
    }
    await drag(page, from, points, 1500);
    await after();
    turn++;
  }
}

function modeTest(mode, byTouch) {
  return {
    name: `${mode.scene} plays to its result ${byTouch ? 'by touches' : 'by autoplay'}`,
    parallel: true,
    timeout: (mode.seconds + 60) * 1000,
    async run(t) {
      const query = `scene=${mode.scene}&seed=1&summary=/summary.json&screenshot=/shot.png` + (byTouch ? '' : '&autoplay=1');
      const opened = await t.open(query);
      const { page, said } = opened;
      await firstFrame(opened);
      const decided = async () => {
        const b = await modeBlock(page, mode.block);
        return b && b.result !== 'undecided' ? b : null;
      };
      let startedAt = null, farthest = 0;
      if (byTouch) {
        if (mode.start) {
          await sleep(500);
          await tap(page, mode.start);
          await until(page, `window.crowdrace.object('${mode.start}') === null`,
            { timeout: 10000, what: `the ${mode.start} tap taking effect` });
        }
        if (mode.steered) {
          await sleep(1500); // the round's opening moments
          startedAt = await page.evaluate((n) => window.crowdrace.object(n).position, mode.steered);
        }
        // How far the steered object got from where it stood when the finger began.
        await steer(page, decided, async () => {
          if (!startedAt) return;
          const o = await page.evaluate((n) => window.crowdrace.object(n), mode.steered);
          if (o) farthest = Math.max(farthest, distance(startedAt, o.position));
        });
      }
      const block = await until(null, decided, { timeout: mode.seconds * 1000, every: 500, what: `the ${mode.block}'s result` });
      assert.match(block.result, /^(win|loss|draw)$/);
      if (startedAt) assert.ok(farthest > 3, `the finger took ${mode.steered} only ${farthest.toFixed(2)} m away`);
      await sleep(1500); // the result on the screen
      const live = await page.evaluate(() => window.crowdrace.summary());
      await page.evaluate(() => window.crowdrace.quit());
      assert.equal(await page.evaluate(() => window.crowdrace.exited), 0, 'the run ends cleanly');

      // What the program wrote is what the hook said.
      const written = JSON.parse(Buffer.from(await page.evaluate(() => Array.from(window.crowdrace.readFile('/summary.json')))).toString());
      assert.deepEqual(Object.keys(written).sort(), Object.keys(live).sort());
      assert.deepEqual(Object.keys(written[mode.block]).sort(), Object.keys(live[mode.block]).sort());
      assert.equal(written.scene, mode.scene);
      assert.equal(written.mode, 'window');
      assert.equal(written[mode.block].result, live[mode.block].result);
      assert.equal(written.errors, 0, `the game logged errors: ${said.lines.filter((l) => /\[error\]/.test(l)).join(' | ')}`);
      assert.deepEqual(written.screenshot, { file: '/shot.png', written: true });
      // The game's own picture of its last frame shows the game, not a cleared canvas.
      const shot = readPng(await page.evaluate(() => Array.from(window.crowdrace.readFile('/shot.png'))));
      const { width, height } = await page.$eval('#canvas', (c) => ({ width: c.width, height: c.height }));
      assert.deepEqual([shot.width, shot.height], [width, height]);
      const content = pictureContent(shot);
      assert.ok(content.colours > 40 && content.flatShare < 0.8, `the screenshot looks empty: ${JSON.stringify(content)}`);
      assert.deepEqual(said.errors, [], 'console errors');
    },
  };
}

module.exports = MODES.flatMap((m) => [modeTest(m, false), modeTest(m, true)]);

// The page around the game on a phone: it loads clean, fits the screen in the game's shape,
// keeps touches for the game, starts sound on a touch, pauses when hidden, reads the URL as the
// command line and says so plainly when the browser cannot run the game.
'use strict';

const assert = require('assert/strict');
const { PHONE, firstFrame, until } = require('./browser');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

module.exports = [
  {
    name: 'the page loads on a phone without a console error and fits the game sharp in its shape',
    timeout: 60000,
    async run(t) {
      const opened = await t.open('', { viewport: PHONE });
      const { page, said } = opened;
      await firstFrame(opened);
      await sleep(1000);
      const look = await page.evaluate(() => {
        const c = document.getElementById('canvas');
        const r = c.getBoundingClientRect();
        const style = getComputedStyle(c);
        return {
          box: { left: r.left, top: r.top, width: r.width, height: r.height },
          buffer: { width: c.width, height: c.height },
          view: { width: innerWidth, height: innerHeight },
          scroll: document.scrollingElement.scrollHeight,
          touchAction: style.touchAction,
          select: getComputedStyle(document.body).userSelect,
          coverGone: document.getElementById('cover').classList.contains('gone'),
          bar: document.getElementById('fill').style.width,
          manifest: document.querySelector('link[rel=manifest]').href,
        };
      });
      assert.deepEqual(said.errors, [], 'console errors');
      // Portrait 9:16, as wide as the phone, centred between bars.
      assert.ok(Math.abs(look.box.width - look.view.width) < 1, `canvas ${look.box.width} wide on ${look.view.width}`);
      assert.ok(Math.abs(look.box.height - (look.box.width * 960) / 540) < 1.5, `canvas ${JSON.stringify(look.box)}`);
      assert.ok(Math.abs(look.box.top - (look.view.height - look.box.height) / 2) < 1, 'letterboxed in the middle');
      // One drawing pixel per device pixel.
      assert.ok(Math.abs(look.buffer.width - look.box.width * 3) <= 2, `buffer ${look.buffer.width} for ${look.box.width} css px at 3x`);
      assert.ok(Math.abs(look.buffer.height - look.box.height * 3) <= 2, `buffer ${look.buffer.height}`);
      assert.ok(look.scroll <= look.view.height, 'the page does not scroll');
      assert.equal(look.touchAction, 'none');
      assert.equal(look.select, 'none');
      assert.ok(look.coverGone, 'the loading cover goes at the first frame');
      assert.ok(parseFloat(look.bar) >= 99.9, `the progress bar ends at ${look.bar}`);
      // The home-screen pieces are served.
      const manifest = await page.evaluate((u) => fetch(u).then((r) => r.json()), look.manifest);
      assert.equal(manifest.display, 'fullscreen');
      assert.equal(manifest.orientation, 'portrait');
      for (const icon of manifest.icons) {
        const head = await page.evaluate((u) => fetch(u).then(async (r) => [r.status, r.headers.get('content-type'),
          Array.from(new Uint8Array(await r.arrayBuffer()).slice(1, 4))]), new URL(icon.src, look.manifest).href);
        assert.deepEqual(head, [200, 'image/png', [0x50, 0x4e, 0x47]], icon.src);
      }
    },
  },
  {
    name: 'sound starts on the first touch, and a hidden tab pauses the game and its sound',
    timeout: 60000,
    async run(t) {
      const opened = await t.open('');
      const { page } = opened;
      await firstFrame(opened);
      await until(page, () => window.crowdrace.audioState() !== 'none', { timeout: 10000, what: 'the game opening its sound' });
      // A phone's browser keeps sound off until a touch; headless chromium does not, so the test
      // puts it in that state itself.
      await page.evaluate(() => Module.SDL2.audioContext.suspend());
      await until(page, () => window.crowdrace.audioState() === 'suspended', { timeout: 5000, what: 'the sound held off' });
      // A touch on the menu's background (not a button) wakes the sound.
      const box = await page.$eval('#canvas', (c) => { const r = c.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height * 0.08 }; });
      await page.touchscreen.tap(box.x, box.y);
      await until(page, () => window.crowdrace.audioState() === 'running', { timeout: 5000, what: 'the sound running after a touch' });

      const hide = (hidden) => page.evaluate((h) => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
        document.dispatchEvent(new Event('visibilitychange'));
      }, hidden);
      await hide(true);
      const pausedAt = await page.evaluate(() => window.crowdrace.frames);
      await sleep(1000);
      assert.ok((await page.evaluate(() => window.crowdrace.frames)) <= pausedAt + 1, 'no frames while hidden');
      await until(page, () => window.crowdrace.audioState() === 'suspended', { timeout: 5000, what: 'the sound pausing' });
      await hide(false);
      await until(page, `window.crowdrace.frames > ${pausedAt + 10}`, { timeout: 5000, what: 'frames again once shown' });
      await until(page, () => window.crowdrace.audioState() === 'running', { timeout: 5000, what: 'the sound again once shown' });
    },
  },
  {
    name: 'URL parameters are the command line, and a bad one is reported on the page',
    timeout: 60000,
    async run(t) {
      const good = await t.open('scene=runner1&seed=3');
      await firstFrame(good);
      const s = await good.page.evaluate(() => window.crowdrace.summary());
      assert.equal(s.scene, 'runner1');
      assert.equal(s.seed, 3);
      assert.equal(s.mode, 'window');
      assert.ok(s.runner, 'the runner plays');

      const bad = await t.open('seed=minus-one');
      const code = await bad.page.evaluate(() => window.crowdrace.exited);
      assert.equal(code, 2, 'a usage error');
      const status = await bad.page.$eval('#status', (el) => el.textContent);
      assert.match(status, /could not start \(exit code 2\).*--seed/);
    },
  },
  {
    name: 'without WebGL 2 the page says what is missing and loads nothing',
    timeout: 30000,
    async run(t) {
      const requests = [];
      const { page, said } = await t.open('', {
        beforeLoad: async (p) => {
          p.on('request', (r) => requests.push(r.url()));
          await p.evaluateOnNewDocument(() => {
            const get = HTMLCanvasElement.prototype.getContext;
            HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
              return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
            };
          });
        },
      });
      const status = await page.$eval('#status', (el) => el.textContent);
      assert.match(status, /WebGL 2/);
      assert.ok(!requests.some((u) => u.endsWith('.wasm')), 'the game is not downloaded');
      assert.deepEqual(said.errors.filter((e) => !/WebGL 2/.test(e)), []);
    },
  },
];

// What the browser tests share: Debian's chromium, headless, on WebGL 2 through SwiftShader; the
// page served from build/web; touches through the DevTools protocol; the game's hooks
// (window.crowdrace); and a PNG reader for the game's own screenshots.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../web/serve');

const ROOT = path.resolve(__dirname, '..', '..');

/** The chromium on PATH (Debian's); null when there is none. */
function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      const found = execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
      if (found) return found;
    } catch (e) {
      // not this one
    }
  }
  return null;
}

/** Starts the server and the browser; `close()` ends both and removes the profile. */
async function start({ folder = path.join(ROOT, 'build', 'web') } = {}) {
  const executablePath = findChromium();
  if (!executablePath) throw new Error('no chromium on PATH (scripts/build-web installs it)');
  const server = await serve(folder, { port: 0 });
  const base = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'crowdrace-chromium-'));
  const args = [
    // WebGL 2 without a GPU.
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    // Nothing but the page: no updates, sync, first-run or background traffic.
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
    '--disable-quic',
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox'); // root has no sandbox
  let browser;
  try {
    browser = await puppeteer.launch({ executablePath, headless: true, args, protocolTimeout: 600000 });
  } catch (e) {
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
    throw new Error(`chromium (${executablePath}) did not start: ${e.message}`);
  }
  return {
    base,
    browser,
    async close() {
      await browser.close().catch(() => {});
      server.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** A phone held upright (CSS pixels, pixel ratio), or a small one where pixels do not matter. */
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const SMALL_PHONE = { width: 270, height: 480, deviceScaleFactor: 1, isMobile: true, hasTouch: true };

/**
 * Opens the page with `query` ("scene=runner1&autoplay=1") and collects what it says: `errors`
 * (console errors, uncaught exceptions, failed requests) and `lines` (everything logged).
 */
async function open(env, query = '', { viewport = SMALL_PHONE, beforeLoad } = {}) {
  // A window of its own: a tab behind another is hidden, and hidden pages get no frames.
  const context = await env.browser.createBrowserContext();
  const page = await context.newPage();
  page.once('close', () => context.close().catch(() => {}));
  await page.setViewport(viewport);
  const said = { errors: [], lines: [] };
  page.on('console', (m) => {
    said.lines.push(`${m.type()}: ${m.text()}`);
    if (m.type() === 'error') said.errors.push(m.text());
  });
  page.on('pageerror', (e) => said.errors.push(`uncaught: ${e.message}`));
  page.on('requestfailed', (r) => said.errors.push(`request failed: ${r.url()} ${r.failure() && r.failure().errorText}`));
  if (beforeLoad) await beforeLoad(page);
  await page.goto(env.base + (query ? `?${query}` : ''), { waitUntil: 'load' });
  return { page, said };
}

/** Waits for the game's first frame; fails with what the page said when it never comes. */
async function firstFrame({ page, said }, timeout = 30000) {
  try {
    await page.waitForFunction('window.crowdrace && window.crowdrace.firstFrameAt !== null', { timeout });
  } catch (e) {
    const status = await page.$eval('#status', (el) => el.textContent).catch(() => '?');
    throw new Error(`no first frame within ${timeout / 1000} s; the page says "${status}"; ` +
      `it logged: ${said.lines.slice(-8).join(' | ')}`);
  }
}

/**
 * Polls `fn` until it gives a truthy value; returns it. `fn` is evaluated in the page, or, given
 * `page` null, called here (it may be async).
 */
async function until(page, fn, { timeout, every = 250, what = 'the condition' }) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = page ? await page.evaluate(fn) : await fn();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`${what} did not come within ${Math.round(timeout / 1000)} s`);
    await new Promise((r) => setTimeout(r, every));
  }
}

/** The game's summary block of the mode it plays ("race", "runner", "arena"). */
async function modeBlock(page, mode) {
  return page.evaluate((m) => {
    const s = window.crowdrace.summary();
    return s && s[m] ? s[m] : null;
  }, mode);
}

/** CSS pixels of the page for a point of the canvas's picture (pixels from its top-left corner). */
async function pagepoint(page, x, y) {
  return page.evaluate((px, py) => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { x: r.left + (px * r.width) / c.width, y: r.top + (py * r.height) / c.height };
  }, x, y);
}

/** The page point at the middle of a UI element of the game, found by name. */
async function centreOf(page, name) {
  const o = await page.evaluate((n) => window.crowdrace.object(n), name);
  if (!o || !o.screen) throw new Error(`the game shows no UI element '${name}'`);
  const [x, y, w, h] = o.screen;
  return pagepoint(page, x + w / 2, y + h / 2);
}

/** A finger's tap on a UI element of the game, held as long as a finger's tap lasts. */
async function tap(page, name) {
  const p = await centreOf(page, name);
  await page.touchscreen.touchStart(p.x, p.y);
  await new Promise((r) => setTimeout(r, 80));
  await page.touchscreen.touchEnd();
}

/** A finger put down at `from` (page CSS pixels), dragged through `points` over `ms`, lifted. */
async function drag(page, from, points, ms) {
  await page.touchscreen.touchStart(from.x, from.y);
  const step = ms / Math.max(1, points.length);
  for (const p of points) {
    await new Promise((r) => setTimeout(r, step));
    await page.touchscreen.touchMove(p.x, p.y);
  }
  await page.touchscreen.touchEnd();
}

/** Decodes an 8-bit RGB or RGBA PNG: { width, height, channels, pixels }. */
function readPng(bytes) {
  const buf = Buffer.from(bytes);
  if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('ascii', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8], colour = body[9];
      if (depth !== 8 || (colour !== 2 && colour !== 6) || body[12] !== 0)
        throw new Error(`PNG kind not read here (depth ${depth}, colour ${colour}, interlace ${body[12]})`);
      channels = colour === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = v & 0xff;
    }
  }
  return { width, height, channels, pixels };
}

/**
 * What a picture shows, roughly: how many distinct colours (in 4-bit steps) and what share of it
 * is one flat colour. A blank or cleared canvas has one colour covering all of it.
 */
function pictureContent(png) {
  const counts = new Map();
  const n = png.width * png.height;
  for (let i = 0; i < n; i++) {
    const o = i * png.channels;
    const key = ((png.pixels[o] >> 4) << 8) | ((png.pixels[o + 1] >> 4) << 4) | (png.pixels[o + 2] >> 4);
    counts.set(key, (counts.get(key) || 0) + 1);
  }
  let most = 0;
  for (const c of counts.values()) most = Math.max(most, c);
  return { colours: counts.size, flatShare: most / n };
}

module.exports = {
  ROOT, PHONE, SMALL_PHONE, start, open, firstFrame, until, modeBlock, pagepoint, centreOf, tap, drag,
  readPng, pictureContent,
};

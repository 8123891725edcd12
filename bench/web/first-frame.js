// Page load to the game's first frame in headless chromium on loopback: performance.now() at the
// first frame (0 is the navigation's start), over a few fresh loads; prints one JSON line.
//
//   node bench/web/first-frame.js [loads]
'use strict';

const browser = require('../../tests/web/browser');

async function main() {
  const loads = Number(process.argv[2] || 5);
  const env = await browser.start();
  const times = [];
  try {
    for (let i = 0; i < loads; i++) {
      const opened = await browser.open(env, '', { viewport: browser.PHONE });
      await browser.firstFrame(opened);
      const t = await opened.page.evaluate(() => ({
        firstFrame: window.crowdrace.firstFrameAt,
        script: performance.getEntriesByType('resource').find((e) => e.name.endsWith('crowdrace.js')),
      }));
      times.push(t.firstFrame);
      await opened.page.close();
    }
  } finally {
    await env.close();
  }
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  console.log(JSON.stringify({ loads, firstFrameMs: times.map((t) => Math.round(t)), medianMs: Math.round(median) }));
}

main().catch((e) => {
  console.error(`first-frame: ${e.stack || e}`);
  process.exit(1);
});

// Runs the browser tests: every *.test.js here exports a list of { name, timeout, parallel, run }.
// One headless chromium serves them all; each test opens its own pages (closed after it), and the
// tests marked parallel run side by side (the game plays in real time, so its long rounds overlap).
//
//   node tests/web/run.js [part of a test's name]
'use strict';

const fs = require('fs');
const path = require('path');
const browser = require('./browser');

const filter = process.argv[2] || '';
// Rounds play in real time on a software renderer: on a small machine fewer of them at once, so a
// starved page does not miss its frames (CROWDRACE_WEB_PARALLEL sets it).
const os = require('os');
const PARALLEL = Number(process.env.CROWDRACE_WEB_PARALLEL) || Math.max(1, Math.min(6, Math.floor(os.cpus().length / 2)));

function withTimeout(promise, ms, name) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

async function runOne(env, test) {
  const pages = [];
  const t = {
    env,
    /** browser.open, with the page closed after the test. */
    async open(query, options) {
      const opened = await browser.open(env, query, options);
      pages.push(opened.page);
      return opened;
    },
  };
  const started = Date.now();
  let error = null;
  try {
    await withTimeout(test.run(t), test.timeout || 60000, test.name);
  } catch (e) {
    error = e;
  }
  for (const p of pages) await p.close().catch(() => {});
  const seconds = ((Date.now() - started) / 1000).toFixed(1);
  if (error) console.log(`web: ${test.name} ... FAILED (${seconds} s)\n      ${String(error.stack || error).split('\n').slice(0, 4).join('\n      ')}`);
  else console.log(`web: ${test.name} ... ok (${seconds} s)`);
  return !error;
}

async function main() {
  const tests = [];
  for (const file of fs.readdirSync(__dirname).filter((f) => f.endsWith('.test.js')).sort())
    for (const test of require(path.join(__dirname, file))) if (test.name.includes(filter)) tests.push(test);
  if (!tests.length) {
    console.log(`web: no test matches '${filter}'`);
    return 1;
  }
  const env = await browser.start();
  let failed = 0;
  try {
    const serial = tests.filter((t) => !t.parallel);
    for (const test of serial) if (!(await runOne(env, test))) failed++;
    // The long rounds, a few at a time.
    const queue = tests.filter((t) => t.parallel);
    const workers = Array.from({ length: Math.min(PARALLEL, queue.length) }, async () => {
      while (queue.length) if (!(await runOne(env, queue.shift()))) failed++;
    });
    await Promise.all(workers);
  } finally {
    await env.close();
  }
  console.log(`web: ${tests.length - failed} of ${tests.length} browser tests passed`);
  return failed ? 1 : 0;
}

main().then((code) => process.exit(code), (e) => {
  console.error(`web: the browser tests could not run: ${e.stack || e}`);
  process.exit(1);
});

// A small static server for the browser build: the right types for .wasm and the rest, gzip for
// whoever accepts it (compressed once per file and kept), no caching between builds.
//
//   node web/serve.js [folder] [--host 127.0.0.1] [--port 8090]
//   const { serve } = require('./serve'); const server = await serve('build/web', { port: 0 });
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.css': 'text/css',
  '.ico': 'image/x-icon',
};

/** Starts serving `root`; resolves with the http.Server once it listens (its port in .address()). */
function serve(root, { host = '127.0.0.1', port = 8090 } = {}) {
  root = path.resolve(root);
  const gzipped = new Map(); // file -> { mtimeMs, bytes }
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch (e) {
      res.writeHead(400).end('bad address');
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep)) {
      res.writeHead(403).end('outside the served folder');
      return;
    }
    fs.stat(file, (err, stat) => {
      if (err || !stat.isFile()) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found: ' + name);
        return;
      }
      const headers = {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
        'Cross-Origin-Resource-Policy': 'same-origin',
      };
      const wantsGzip = /\bgzip\b/.test(req.headers['accept-encoding'] || '');
      if (!wantsGzip || path.extname(file) === '.png') {
        headers['Content-Length'] = stat.size;
        res.writeHead(200, headers);
        if (req.method === 'HEAD') return res.end();
        fs.createReadStream(file).pipe(res);
        return;
      }
      let cached = gzipped.get(file);
      if (!cached || cached.mtimeMs !== stat.mtimeMs) {
        cached = { mtimeMs: stat.mtimeMs, bytes: zlib.gzipSync(fs.readFileSync(file), { level: 9 }) };
        gzipped.set(file, cached);
      }
      headers['Content-Encoding'] = 'gzip';
      headers['Content-Length'] = cached.bytes.length;
      headers['Vary'] = 'Accept-Encoding';
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : cached.bytes);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

/** This machine's addresses a phone on the same network could reach. */
function lanAddresses() {
  const out = [];
  for (const list of Object.values(os.networkInterfaces()))
    for (const a of list || []) if (a.family === 'IPv4' && !a.internal) out.push(a.address);
  return out;
}

module.exports = { serve, lanAddresses };

if (require.main === module) {
  const argv = process.argv.slice(2);
  let root = 'build/web', host = '127.0.0.1', port = 8090;
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--host') host = argv[++i];
    else if (argv[i] === '--port') port = Number(argv[++i]);
    else root = argv[i];
  }
  if (!fs.existsSync(path.join(root, 'index.html'))) {
    console.error(`serve: no index.html in ${root} (build it with scripts/build-web)`);
    process.exit(1);
  }
  serve(root, { host, port }).then((server) => {
    const p = server.address().port;
    console.log(`Crowd Race is served at http://${host === '0.0.0.0' ? '127.0.0.1' : host}:${p}/`);
    if (host === '0.0.0.0') {
      for (const a of lanAddresses()) console.log(`  on a phone on the same network: http://${a}:${p}/`);
    } else {
      console.log('  to play on a phone on the same network: scripts/run-web --lan, then open the address it prints');
    }
    console.log('  parameters: ?scene=runner1&seed=3&autoplay=1 (any option of crowdrace --help); Ctrl+C stops');
  }, (e) => {
    console.error(`serve: cannot listen on ${host}:${port}: ${e.message}`);
    process.exit(1);
  });
}

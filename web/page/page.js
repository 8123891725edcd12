// The page around the game: fits the canvas to the screen in the game's shape, downloads the game
// with a progress bar, hands the URL's parameters to the game as its command line, starts sound on
// the first touch, pauses while the tab is hidden, and offers hooks for tests (window.crowdrace).
'use strict';

(function () {
  var ASPECT = 540 / 960; // the game's picture, a phone held upright
  var canvas = document.getElementById('canvas');
  var cover = document.getElementById('cover');
  var fill = document.getElementById('fill');
  var statusLine = document.getElementById('status');

  // ---- hooks for tests and tools ---------------------------------------------------------------
  var resolveFirstFrame, resolveExit;
  var hooks = {
    /** performance.now() at the game's first frame, or null before it. */
    firstFrameAt: null,
    /** Frames the game has run in the browser. */
    frames: 0,
    /** Lines the game printed (stdout and stderr), in order. */
    lines: [],
    /** Resolves at the first frame. */
    ready: new Promise(function (r) { resolveFirstFrame = r; }),
    /** Resolves with the exit code when the game ends (a run with &seconds= ends by itself). */
    exited: new Promise(function (r) { resolveExit = r; }),
    /** The game's summary now, as --summary writes it (null before the game runs). */
    summary: function () {
      if (!window.Module || !Module.calledRun || !Module._crowdrace_summary) return null;
      var text = Module.UTF8ToString(Module._crowdrace_summary());
      return text ? JSON.parse(text) : null;
    },
    /** The bytes of a file the game wrote (a --screenshot or --summary), or null. */
    readFile: function (path) {
      try { return Module.FS.readFile(path); } catch (e) { return null; }
    },
    /** The sound's state: "none" before the game opened it, else the browser's state. */
    audioState: function () {
      var ctx = window.Module && Module.SDL2 && Module.SDL2.audioContext;
      return ctx ? ctx.state : 'none';
    },
    paused: false,
  };
  window.crowdrace = hooks;

  function fail(message) {
    cover.classList.remove('gone');
    cover.classList.add('failed');
    statusLine.textContent = message;
    console.error('crowdrace: ' + message);
  }

  // ---- the canvas: the largest box of the game's shape that fits, sharp at the pixel ratio -------
  function fit() {
    var vw = window.innerWidth, vh = window.innerHeight;
    var w = Math.min(vw, vh * ASPECT), h = w / ASPECT;
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    canvas.style.left = (vw - w) / 2 + 'px';
    canvas.style.top = (vh - h) / 2 + 'px';
    // SDL sizes the drawing buffer from this box times the pixel ratio when it opens the window
    // and on every resize after this handler.
    var dpr = window.devicePixelRatio || 1;
    if (!window.Module || !Module.calledRun) {
      canvas.width = Math.round(w * dpr);
      canvas.height = Math.round(h * dpr);
    }
  }
  window.addEventListener('resize', fit);
  window.addEventListener('orientationchange', function () { setTimeout(fit, 50); });
  fit();
  // Keep every touch and wheel for the game: no pull-to-refresh, pinch zoom or double-tap zoom.
  ['touchmove', 'gesturestart', 'dblclick', 'wheel'].forEach(function (type) {
    document.addEventListener(type, function (e) { e.preventDefault(); }, { passive: false });
  });

  // ---- WebGL 2 or a clear word ----------------------------------------------------------------
  var probe = document.createElement('canvas').getContext('webgl2');
  if (!probe) {
    fail('This game draws with WebGL 2, which this browser does not offer (or has turned off). ' +
         'Open it in an up-to-date browser, with hardware acceleration on.');
    return;
  }
  var lose = probe.getExtension('WEBGL_lose_context');
  if (lose) lose.loseContext();

  // ---- the command line from the URL: ?scene=runner1&seed=3&autoplay=1 --------------------------
  // Flags take no value (autoplay=1 or autoplay turns one on, autoplay=0 leaves it off); every other
  // parameter is an option with its value. The game checks them as it checks its command line.
  var FLAGS = ['headless', 'autoplay', 'debug-draw', 'profile', 'watch', 'overlay'];
  var args = ['--assets', '/assets'];
  new URLSearchParams(window.location.search).forEach(function (value, key) {
    if (FLAGS.indexOf(key) >= 0) {
      if (value !== '0' && value !== 'false') args.push('--' + key);
      return;
    }
    args.push('--' + key, value);
  });

  // ---- sound starts on the first touch (browsers keep it off until then) -----------------------
  function wakeSound() {
    var ctx = window.Module && Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === 'suspended' && !hooks.paused) ctx.resume();
  }
  ['touchend', 'pointerup', 'mousedown', 'keydown'].forEach(function (type) {
    document.addEventListener(type, wakeSound, true);
  });

  // ---- a hidden tab pauses the game and its sound ----------------------------------------------
  document.addEventListener('visibilitychange', function () {
    if (!window.Module || !Module.calledRun) return;
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    hooks.paused = document.hidden;
    if (document.hidden) {
      if (Module.pauseMainLoop) Module.pauseMainLoop();
      if (ctx && ctx.state === 'running') ctx.suspend();
    } else {
      if (Module.resumeMainLoop) Module.resumeMainLoop();
      if (ctx && ctx.state === 'suspended') ctx.resume();
    }
  });

  // ---- downloads with progress -----------------------------------------------------------------
  var sizes = window.crowdraceFiles || {};
  var loaded = { wasm: 0, data: 0 };
  function progress() {
    var total = (sizes.wasm || 0) + (sizes.data || 0);
    if (!total) return;
    var share = Math.min(1, (loaded.wasm + loaded.data) / total);
    fill.style.width = (share * 100).toFixed(1) + '%';
    statusLine.textContent = share < 1 ? 'Loading… ' + Math.round(share * 100) + '%' : 'Starting…';
  }
  // The response of `url` with its bytes counted into loaded[key] as they arrive.
  function counted(url, key) {
    return fetch(url).then(function (response) {
      if (!response.ok) throw new Error('cannot load ' + url + ' (HTTP ' + response.status + ')');
      if (!response.body || !window.ReadableStream) return response;
      var reader = response.body.getReader();
      var stream = new ReadableStream({
        pull: function (controller) {
          return reader.read().then(function (chunk) {
            if (chunk.done) { controller.close(); return; }
            loaded[key] += chunk.value.byteLength;
            progress();
            controller.enqueue(chunk.value);
          });
        },
      });
      return new Response(stream, { headers: response.headers });
    });
  }
  var wasm = counted('crowdrace.wasm', 'wasm').then(function (response) {
    var type = response.headers.get('content-type') || '';
    if (WebAssembly.compileStreaming && type.indexOf('application/wasm') === 0)
      return WebAssembly.compileStreaming(response);
    return response.arrayBuffer().then(function (bytes) { return WebAssembly.compile(bytes); });
  });
  var data = counted('crowdrace.data', 'data').then(function (response) { return response.arrayBuffer(); });

  // ---- the game --------------------------------------------------------------------------------
  function print(line) { hooks.lines.push(line); console.log(line); }
  function printErr(line) {
    hooks.lines.push(line);
    // The game's errors are the page's errors; its warnings and notes are not.
    if (/\[(error|critical)\]/.test(line) || /^crowdrace: /.test(line)) console.error(line);
    else console.warn(line);
  }
  Promise.all([wasm, data]).then(function (parts) {
    var module = parts[0], packageData = parts[1];
    window.Module = {
      canvas: canvas,
      arguments: args,
      print: print,
      printErr: printErr,
      getPreloadedPackage: function () { var d = packageData; packageData = null; return d; },
      instantiateWasm: function (imports, done) {
        WebAssembly.instantiate(module, imports).then(function (instance) { done(instance, module); },
          function (e) { fail('The game could not start: ' + e.message); });
        return {};
      },
      postMainLoop: function () {
        hooks.frames++;
        if (hooks.firstFrameAt === null) {
          hooks.firstFrameAt = performance.now();
          cover.classList.add('gone');
          resolveFirstFrame(hooks.firstFrameAt);
        }
      },
      onExit: function (code) { resolveExit(code); },
      onAbort: function (what) { fail('The game stopped: ' + what); resolveExit(-1); },
      setStatus: function () {},
    };
    var script = document.createElement('script');
    script.src = 'crowdrace.js';
    script.onerror = function () { fail('cannot load crowdrace.js'); };
    document.body.appendChild(script);
  }).catch(function (e) {
    fail('The game could not be loaded: ' + e.message + '. Check the connection and reload.');
  });
})();

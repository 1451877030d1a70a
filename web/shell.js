// The page around the game: the URL's development options, the persistent data directory,
// a page that never scrolls, zooms or opens a menu, and the game's log in the console. The
// playable uses it too, with window.punchrunPage set first:
//   persistent: false   the data directory stays in memory (no IndexedDB)
//   defaultArgs: [...]  flags passed unless the URL says otherwise (e.g. ['--levels', '3'])
//   onEnd(code)         called when the run is over
'use strict';
(function () {
  const config = window.punchrunPage || {};
  const canvas = document.getElementById('canvas');
  const status = document.getElementById('status');
  const DATA = '/data';

  // ?autoplay&levels=N&level=N&fixed-dt=S mean what the game's flags of the same names mean.
  const flags = { 'autoplay': false, 'levels': true, 'level': true, 'fixed-dt': true };
  function argumentsFromUrl(search) {
    const args = ['--gles', '--data-dir', DATA];
    const given = new URLSearchParams(search);
    const defaults = config.defaultArgs || [];
    for (let i = 0; i < defaults.length; i++) {
      const flag = defaults[i], value = defaults[i + 1];
      const takesValue = value !== undefined && !value.startsWith('--');
      if (!given.has(flag.replace(/^--/, ''))) args.push(flag, ...(takesValue ? [value] : []));
      if (takesValue) i++;
    }
    for (const [key, value] of new URLSearchParams(search)) {
      if (!(key in flags)) {
        console.warn('punchrun: unknown URL option "' + key + '" (known: ' + Object.keys(flags).join(', ') + ')');
        continue;
      }
      if (flags[key]) {
        if (value === '') { console.warn('punchrun: URL option "' + key + '" needs a value'); continue; }
        args.push('--' + key, value);
      } else {
        args.push('--' + key);
      }
    }
    return args;
  }

  // The data directory lives in memory and is copied to IndexedDB after every frame that saved
  // something and when the page is hidden; one copy at a time, another after it when needed.
  const storage = {
    busy: false, again: false, copies: 0,
    load(done) {
      FS.mkdir(DATA);
      if (config.persistent === false) { done(); return; }
      FS.mount(IDBFS, {}, DATA);
      FS.syncfs(true, (err) => {
        if (err) console.error('punchrun: the saved data could not be read from the browser storage: ' + err);
        done();
      });
    },
    save() {
      if (config.persistent === false) return;
      if (this.busy) { this.again = true; return; }
      this.busy = true;
      FS.syncfs(false, (err) => {
        this.busy = false;
        this.copies++;
        if (err) console.error('punchrun: the data could not be kept in the browser storage: ' + err);
        if (this.again) { this.again = false; this.save(); }
      });
    },
  };

  // Nothing on the page scrolls, zooms, selects or opens a menu on a long press.
  const stop = (e) => { e.preventDefault(); };
  for (const type of ['contextmenu', 'selectstart', 'dragstart', 'gesturestart', 'dblclick'])
    document.addEventListener(type, stop, { passive: false });
  for (const type of ['touchstart', 'touchmove', 'touchend'])
    document.addEventListener(type, (e) => { if (e.target === canvas || e.touches.length > 1) e.preventDefault(); },
      { passive: false });
  window.addEventListener('wheel', (e) => { if (e.ctrlKey) e.preventDefault(); }, { passive: false });

  window.Module = Object.assign(window.Module || {}, {
    canvas: canvas,
    arguments: argumentsFromUrl(window.location.search),
    punchrunStorage: storage,
    print: (text) => console.log(text),
    // The game writes its log to stderr, each line marked with its level.
    printErr: (text) => {
      if (text.startsWith('error: ')) console.error(text);
      else if (text.startsWith('warning: ')) console.warn(text);
      else console.log(text);
    },
    preRun: [() => {
      Module.addRunDependency('punchrun-data');
      storage.load(() => Module.removeRunDependency('punchrun-data'));
    }],
    onRuntimeInitialized: () => { status.style.display = 'none'; },
    onAbort: (what) => { status.style.display = ''; status.textContent = 'The game stopped: ' + what; },
    // Frames drawn so far, the scene of the last one, and when each scene was first drawn (for
    // the page's own tests and figures).
    onFrame: (scene) => {
      const now = performance.now();
      if (!window.punchrunFrames) window.punchrunFirstFrameMs = now;
      window.punchrunSceneShownMs = window.punchrunSceneShownMs || {};
      if (!(scene in window.punchrunSceneShownMs)) window.punchrunSceneShownMs[scene] = now;
      window.punchrunScene = scene;
      window.punchrunFrames = (window.punchrunFrames || 0) + 1;
    },
    onGameEnd: (code) => {
      console.log('punchrun: exit code ' + code);
      if (config.onEnd) config.onEnd(code);
    },
    setStatus: (text) => { if (text) status.textContent = text; },
  });
})();

// The page around the game: the URL's development options, the persistent data directory,
// a page that never scrolls, zooms or opens a menu, and the game's log in the console.
'use strict';
(function () {
  const canvas = document.getElementById('canvas');
  const status = document.getElementById('status');
  const DATA = '/data';

  // ?autoplay&levels=N&level=N&fixed-dt=S mean what the game's flags of the same names mean.
  const flags = { 'autoplay': false, 'levels': true, 'level': true, 'fixed-dt': true };
  function argumentsFromUrl(search) {
    const args = ['--gles', '--data-dir', DATA];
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
      FS.mount(IDBFS, {}, DATA);
      FS.syncfs(true, (err) => {
        if (err) console.error('punchrun: the saved data could not be read from the browser storage: ' + err);
        done();
      });
    },
    save() {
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

  window.Module = {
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
    // Frames drawn so far, and when the first one was (for the page's own tests and figures).
    onFrame: () => {
      if (!window.punchrunFrames) window.punchrunFirstFrameMs = performance.now();
      window.punchrunFrames = (window.punchrunFrames || 0) + 1;
    },
    onGameEnd: (code) => { console.log('punchrun: exit code ' + code); },
    setStatus: (text) => { if (text) status.textContent = text; },
  };
})();

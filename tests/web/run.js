#!/usr/bin/env node
// The browser build's tests, in Debian's Chromium (headless, software WebGL2), each with its own
// server on 127.0.0.1 and its own browser profile:
//
//   node tests/web/run.js --site build-web [--only NAME[,NAME]] [--shots DIR]
//
// start-screen  the page draws the start screen at 540 × 960 and at 390 × 844 with devicePixelRatio 3
// touch         real touch events tap to start (and start the sound), hold and release: the player punches
// autoplay      ?autoplay&levels=2 wins the tutorial and level 1, as the console log shows
// reload        a reload keeps the saved level
// hidden        a hidden page pauses the game and keeps its data; shown again, it goes on
// playable      playable.html is at most 4 MB and plays with every network request blocked
'use strict';
const fs = require('fs');
const path = require('path');
const { serve, launch, openPage, waitFrames, waitScene, decodePng, colourStats, difference, crop, sleep } = require('./browser');

const PLAYABLE_LIMIT = 4 * 1024 * 1024;

function options(argv) {
  const o = { site: 'build-web', only: null, shots: null };
  for (let i = 2; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--site') o.site = argv[++i];
    else if (a === '--only') o.only = argv[++i].split(',');
    else if (a === '--shots') o.shots = argv[++i];
    else throw new Error(`unknown option ${a} (known: --site DIR, --only NAMES, --shots DIR)`);
  }
  return o;
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

// The console lines of a page that went wrong in a way no test expects.
function failures(lines) {
  return lines.filter((l) => /^pageerror:|^error: |Aborted\(|RuntimeError/.test(l));
}

async function shot(page, o, name) {
  const png = await page.screenshot({ type: 'png' });
  if (o.shots) {
    fs.mkdirSync(o.shots, { recursive: true });
    fs.writeFileSync(path.join(o.shots, name + '.png'), png);
  }
  return decodePng(png);
}

// Takes a screenshot every few frames until the 3D start screen is up (after the splash and the
// loading screen, both flat colours and text): the picture has hundreds of colours.
async function waitForStartScreen(page, o, name, ms = 90000) {
  const until = Date.now() + ms;
  for (;;) {
    const image = await shot(page, o, name);
    const stats = colourStats(image);
    if (stats.distinct >= 300 && stats.topShare < 0.5) return image;
    if (Date.now() > until)
      throw new Error(`${name}: no start screen within ${ms / 1000} s (${stats.distinct} colours, the commonest covers ${(stats.topShare * 100).toFixed(0)} %)`);
    await waitFrames(page, 5);
  }
}

// Opens the game's page and waits for its first frames.
async function startGame(ctx, query, viewport) {
  const p = await openPage(ctx.browser, viewport);
  await p.page.goto(`${ctx.url}/index.html${query}`);
  await waitFrames(p.page, 1, 60000);
  return p;
}

const tests = {
  // The start screen is drawn (many colours, no single one filling the screen) into a canvas of
  // the viewport's size in device pixels.
  async 'start-screen'(ctx, o) {
    const sizes = [
      { name: '540x960', width: 540, height: 960, scale: 1, tap: { x: 155, y: 884, mouse: true } },
      { name: '390x844@3', width: 390, height: 844, scale: 3, tap: { x: 102, y: 776 } },
    ];
    for (const v of sizes) {
      const { page, lines } = await startGame(ctx, '', { ...v, touch: !v.tap.mouse });
      // The splash is up from the game's first frames on, then the start screen follows.
      await waitScene(page, 'Splash');
      const first = colourStats(await shot(page, o, 'splash-' + v.name));
      check(first.distinct >= 8 && first.topShare < 0.95, `${v.name}: the splash is blank`);
      await waitScene(page, 'Tutorial');
      const image = await waitForStartScreen(page, o, 'start-' + v.name);
      const canvas = await page.evaluate(() => {
        const c = document.getElementById('canvas');
        return { width: c.width, height: c.height, css: c.getBoundingClientRect().width };
      });
      check(canvas.width === v.width * v.scale && canvas.height === v.height * v.scale,
        `${v.name}: the canvas is ${canvas.width} × ${canvas.height} pixels, not ${v.width * v.scale} × ${v.height * v.scale}`);
      check(image.width === v.width * v.scale, `${v.name}: the screenshot is ${image.width} pixels wide`);
      if (v.tap) {
        // A tap on the sound switch (in CSS pixels, where the page shows it) flips its label: the
        // finger (or, on a desktop browser, the mouse) lands on the same spot in the game's own
        // pixels at this pixel ratio.
        if (v.tap.mouse) {
          await page.mouse.move(v.tap.x, v.tap.y);
          await page.mouse.down();
          await waitFrames(page, 2);
          await page.mouse.up();
        } else {
          const cdp = await page.createCDPSession();
          await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: v.tap.x, y: v.tap.y, id: 1 }] });
          await waitFrames(page, 2);
          await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        }
        await waitFrames(page, 10);
        const after = await shot(page, o, 'tapped-' + v.name);
        const region = { x: (v.tap.x - 60) * v.scale, y: (v.tap.y - 18) * v.scale, w: 120 * v.scale, h: 36 * v.scale };
        const changed = difference(crop(image, region), crop(after, region));
        check(changed > 4, `${v.name}: a tap on the sound switch at (${v.tap.x}, ${v.tap.y}) left it as it was (difference ${changed.toFixed(2)})`);
      }
      check(failures(lines).length === 0, `${v.name}: ${failures(lines).join('; ')}`);
      await page.close();
    }
  },

  // Tap to start, hold, release: the release throws the punch, which the game logs as the speed
  // of the arms springing back (a bare number); nothing of the kind while the finger is down.
  async touch(ctx, o) {
    const { page, lines, waitForLine } = await startGame(ctx, '?level=2', { width: 540, height: 960, touch: true });
    const cdp = await page.createCDPSession();
    const touch = (type, x, y) => cdp.send('Input.dispatchTouchEvent',
      { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }] });
    const before = await waitForStartScreen(page, o, 'touch-before');
    // Browsers let a page start its sound only from a user's gesture: none before the first tap,
    // playing after it.
    const sound = () => page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'));
    const soundBefore = await sound();
    check(soundBefore !== 'running', `the sound was started before any touch (${soundBefore})`);
    await touch('touchStart', 270, 740);
    await waitFrames(page, 2);
    await touch('touchEnd');
    await waitFrames(page, 15);
    const soundAfter = await sound();
    check(soundAfter === 'running', `the first tap did not start the sound (${soundAfter})`);
    const started = await shot(page, o, 'touch-started');
    check(difference(before, started) > 2, 'the tap did not start the level (the screen stayed the same)');

    const punchLine = /^\d+(\.\d+)?$/;
    const holdFrom = lines.length;
    await touch('touchStart', 270, 600);
    await waitFrames(page, 30);
    await shot(page, o, 'touch-held');
    check(!lines.slice(holdFrom).some((l) => punchLine.test(l)), 'the punch went off while the finger was still down');
    const releaseFrom = lines.length;
    await touch('touchEnd');
    await waitForLine(punchLine, 30000, releaseFrom);
    await shot(page, o, 'touch-punch');
    check(failures(lines).length === 0, failures(lines).join('; '));
  },

  // A hidden page pauses the game and copies the data directory to the browser's storage; shown
  // again, the game goes on. (Headless Chromium keeps drawing a page it was told is hidden, so
  // the page's own visibility state is set and announced, as a browser does.)
  async hidden(ctx, o) {
    const { page, lines } = await startGame(ctx, '?level=2', { width: 540, height: 960, touch: true });
    const cdp = await page.createCDPSession();
    await waitForStartScreen(page, o, 'hidden-start');
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 270, y: 740, id: 1 }] });
    await waitFrames(page, 2);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await waitFrames(page, 10);
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    const copies = await page.evaluate(() => Module.punchrunStorage.copies);
    await setHidden(true);
    // A paused game presents no frames, so the wait is the page's clock's.
    const framesWhenHidden = await page.evaluate(() => window.punchrunFrames);
    await sleep(500);
    const a = await shot(page, o, 'hidden-a');
    await sleep(1500);
    const b = await shot(page, o, 'hidden-b');
    check(await page.evaluate(() => window.punchrunFrames) - framesWhenHidden <= 1,
      'the game kept presenting frames while the page was hidden');
    check(difference(a, b) < 0.5, `the game went on while the page was hidden (difference ${difference(a, b).toFixed(2)})`);
    await page.waitForFunction((n) => Module.punchrunStorage.copies > n && !Module.punchrunStorage.busy,
      { timeout: 10000, polling: 50 }, copies);
    await setHidden(false);
    await waitFrames(page, 20);
    const c = await shot(page, o, 'hidden-shown');
    check(difference(b, c) > 1, 'the game did not resume when the page was shown again');
    check(failures(lines).length === 0, failures(lines).join('; '));
  },

  // The built-in player wins the tutorial and level 1, and the run ends by itself with exit code 0.
  async autoplay(ctx) {
    const { lines, waitForLine } = await startGame(ctx, '?autoplay&levels=2', { width: 540, height: 960 });
    await waitForLine(/^autoplay: level 'Tutorial' won/, 300000);
    await waitForLine(/^autoplay: level 'Level01' won/, 300000);
    const end = await waitForLine(/^punchrun: exit code/, 120000);
    check(end === 'punchrun: exit code 0', `the run ended with "${end}"`);
    check(failures(lines).length === 0, failures(lines).join('; '));
  },

  // The first visit has no saved level; after the tutorial is won the saved level moves on, and a
  // reload of the page (same browser profile) finds that level, not a fresh start.
  async reload(ctx) {
    const savedLevel = (page) => page.evaluate(() => {
      try { return JSON.parse(FS.readFile('/data/Player.json', { encoding: 'utf8' })).gameData.level; }
      catch (e) { return null; }
    });
    const first = await startGame(ctx, '?autoplay&levels=1', { width: 540, height: 960 });
    const fresh = await savedLevel(first.page);
    await first.waitForLine(/^autoplay: level 'Tutorial' won/, 300000);
    await first.waitForLine(/^punchrun: exit code 0/, 120000);
    const won = await savedLevel(first.page);
    check(won !== null && won !== fresh, `winning the tutorial did not save a new level (before ${fresh}, after ${won})`);
    // The copy to the browser's storage is under way or done; wait for it to settle.
    await first.page.waitForFunction(() => Module.punchrunStorage.copies > 0 && !Module.punchrunStorage.busy,
      { timeout: 30000, polling: 50 });
    await first.page.close();

    const second = await startGame(ctx, '', { width: 540, height: 960 });
    const after = await savedLevel(second.page);
    check(after === won, `after the reload the saved level is ${after}, not ${won}`);
    check(failures(second.lines).length === 0, failures(second.lines).join('; '));
  },

  // One file, no request of any kind: everything but the page itself is refused, and the game
  // still draws, takes a tap and plays.
  async playable(ctx, o) {
    const file = path.join(o.site, 'playable.html');
    check(fs.existsSync(file), `${file} is missing (make playable)`);
    const size = fs.statSync(file).size;
    check(size <= PLAYABLE_LIMIT, `playable.html is ${size} bytes, over the limit of ${PLAYABLE_LIMIT}`);
    const p = await openPage(ctx.browser, { width: 540, height: 960, touch: true });
    const page = p.page;
    const requests = [];
    await page.setRequestInterception(true);
    const fileUrl = 'file://' + path.resolve(file);
    page.on('request', (r) => {
      const u = r.url();
      if (r.isNavigationRequest() && u.split('?')[0] === fileUrl) { r.continue(); return; }
      if (!u.startsWith('data:') && !u.startsWith('blob:')) requests.push(u);
      r.abort('blockedbyclient');
    });
    await page.goto(fileUrl + '?autoplay&levels=1');
    await p.waitForLine(/^autoplay: level 'Tutorial' won/, 300000);
    const image = await shot(page, o, 'playable');
    const stats = colourStats(image);
    check(stats.distinct >= 100, `the playable draws next to nothing (${stats.distinct} colours)`);
    // Its run over, the page ends on its one call to action, which calls the container's hook.
    await p.waitForLine(/^punchrun: exit code 0/, 120000);
    await page.waitForSelector('#endcard:not([hidden])', { timeout: 10000 });
    check(await page.$$eval('#endcard button', (b) => b.length) === 1, 'the end card has more than one button');
    await shot(page, o, 'playable-end');
    await page.click('#install');
    await p.waitForLine(/^punchrun: onInstall$/, 10000);
    check(requests.length === 0, `the playable asked the network for ${requests.join(', ')}`);
    check(failures(p.lines).length === 0, failures(p.lines).join('; '));
  },
};

async function main() {
  const o = options(process.argv);
  const names = o.only || Object.keys(tests);
  for (const n of names) if (!tests[n]) throw new Error(`no test named ${n} (known: ${Object.keys(tests).join(', ')})`);
  check(fs.existsSync(path.join(o.site, 'index.html')) || names.every((n) => n === 'playable'),
    `${o.site}/index.html is missing (make web)`);
  let failed = 0;
  for (const name of names) {
    const server = await serve(o.site);
    const { browser, close } = await launch();
    const started = Date.now();
    try {
      await tests[name]({ browser, url: server.url }, o);
      console.log(`[ PASS ] ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    } catch (e) {
      failed++;
      console.log(`[ FAIL ] ${name}: ${e.message}`);
    } finally {
      await close();
      await server.close();
    }
  }
  console.log(failed ? `${failed} of ${names.length} browser tests failed` : `all ${names.length} browser tests passed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => { console.error(e.stack || String(e)); process.exit(2); });

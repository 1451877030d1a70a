#!/usr/bin/env node
// The browser build's figures, each beside the reference it is measured against in the same run:
//
//   node web/bench/figures.js --site build-web [--native build/game/punchrun] [--runs 5]
//
// sizes     the site's wasm + data, raw and gzipped; playable.html against its 3 MB goal
// start-up  page start to the game's first drawn frame (the splash), ÷ the same for empty_page
//           (the same SDL2 build on a WebGL2 canvas: one clear, one present); medians of --runs
// Level12   the median interval between the game's frames in Chromium while the built-in player
//           plays Level12, ÷ the native headless game's median frame (--frame-stats wall time)
//           on the same level at the same size, run just before
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { spawnSync } = require('child_process');
const { serve, launch, openPage } = require('../../tests/web/browser');

function options(argv) {
  const o = { site: 'build-web', native: 'build/game/punchrun', runs: 5, frames: 300 };
  for (let i = 2; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--site') o.site = argv[++i];
    else if (a === '--native') o.native = argv[++i];
    else if (a === '--runs') o.runs = Number(argv[++i]);
    else if (a === '--frames') o.frames = Number(argv[++i]);
    else throw new Error(`unknown option ${a} (known: --site DIR, --native FILE, --runs N, --frames N)`);
  }
  if (!(o.runs >= 1) || !(o.frames >= 10)) throw new Error('--runs needs at least 1 and --frames at least 10');
  return o;
}

const median = (xs) => {
  const s = xs.slice().sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const mb = (n) => (n / 1048576).toFixed(2) + ' MB';
const ms = (n) => n.toFixed(1) + ' ms';

function sizes(site) {
  const file = (name) => {
    const p = path.join(site, name);
    if (!fs.existsSync(p)) throw new Error(`${p} is missing (make web playable)`);
    const raw = fs.readFileSync(p);
    return { raw: raw.length, gzip: zlib.gzipSync(raw, { level: 9 }).length };
  };
  const wasm = file('punchrun.wasm'), data = file('punchrun.data'), js = file('punchrun.js');
  const playable = fs.statSync(path.join(site, 'playable.html')).size;
  return [
    ['web wasm + data, raw', mb(wasm.raw + data.raw), `(wasm ${mb(wasm.raw)}, data ${mb(data.raw)}, js ${mb(js.raw)})`],
    ['web wasm + data, gzipped', mb(wasm.gzip + data.gzip), `(wasm ${mb(wasm.gzip)}, data ${mb(data.gzip)}, js ${mb(js.gzip)})`],
    ['playable.html', mb(playable), `goal 3.00 MB, limit 4.00 MB: ${(playable / (3 * 1048576)).toFixed(2)} of the goal`],
  ];
}

// Milliseconds from the page's start (navigation) to its first presented frame: for the game,
// the first frame that shows the splash.
async function firstFrame(browser, url) {
  const { page } = await openPage(browser, { width: 540, height: 960 });
  await page.goto(url);
  const shown = () => (window.punchrunSceneShownMs && window.punchrunSceneShownMs.Splash) || window.punchrunFirstFrameMs;
  await page.waitForFunction(`(${shown})() !== undefined`, { timeout: 120000, polling: 10 });
  const t = await page.evaluate(shown);
  await page.close();
  return t;
}

// The median interval between the game's frames while Level12 is on screen (the page notes
// each frame's scene and time).
async function browserFrames(browser, url, frames) {
  const { page } = await openPage(browser, { width: 540, height: 960 });
  await page.evaluateOnNewDocument(() => {
    window.punchrunFrameTimes = [];
    Object.defineProperty(window, 'punchrunFrames', {
      configurable: true,
      get() { return this._frames || 0; },
      set(v) {
        this._frames = v;
        if (window.punchrunScene === 'Level12') window.punchrunFrameTimes.push(performance.now());
      },
    });
  });
  await page.goto(url);
  await page.waitForFunction((n) => window.punchrunFrameTimes.length >= n, { timeout: 600000, polling: 100 }, frames + 1);
  const times = await page.evaluate((n) => window.punchrunFrameTimes.slice(0, n), frames + 1);
  await page.close();
  const gaps = times.slice(1).map((t, i) => t - times[i]);
  return median(gaps);
}

function nativeFrames(native, frames) {
  if (!fs.existsSync(native)) throw new Error(`${native} is missing (make build)`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'punchrun-figures-'));
  const stats = path.join(dir, 'frames.tsv');
  const r = spawnSync(native, ['--headless', '--level', '13', '--autoplay', '--data-dir', path.join(dir, 'data'),
    '--frame-stats', stats, '--frames', String(300 + frames)], { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen' },
    encoding: 'utf8', timeout: 600000 });
  if (r.status !== 0) throw new Error(`${native} failed (${r.status}): ${r.stderr}`);
  const rows = fs.readFileSync(stats, 'utf8').split('\n').filter((l) => l && !l.startsWith('#')).map((l) => l.split('\t'));
  const level = rows.filter((c) => c[1] === 'Level12').map((c) => Number(c[3]));
  fs.rmSync(dir, { recursive: true, force: true });
  if (level.length < 10) throw new Error(`the native run spent only ${level.length} frames in Level12`);
  return median(level.slice(-frames));
}

async function main() {
  const o = options(process.argv);
  const rows = sizes(o.site);
  const server = await serve(o.site);
  const { browser, close } = await launch();
  try {
    const game = [], empty = [];
    for (let i = 0; i < o.runs; i++) {
      empty.push(await firstFrame(browser, `${server.url}/bench/empty_page.html`));
      game.push(await firstFrame(browser, `${server.url}/index.html`));
    }
    const g = median(game), e = median(empty);
    rows.push(['start to first frame', ms(g), `empty_page ${ms(e)}: ${(g / e).toFixed(2)} × (goal ≤ 2)`]);

    const nativeMs = nativeFrames(o.native, o.frames);
    const webMs = await browserFrames(browser, `${server.url}/index.html?level=13&autoplay`, o.frames);
    rows.push(['Level12 median frame', ms(webMs), `native headless ${ms(nativeMs)}: ${(webMs / nativeMs).toFixed(2)} ×`]);
  } finally {
    await close();
    await server.close();
  }
  const width = Math.max(...rows.map((r) => r[0].length));
  console.log('browser build figures (Chromium ' + (await chromiumVersion()) + ', ANGLE ' + (process.env.PUNCHRUN_ANGLE || 'gl-egl') + ')');
  for (const [name, value, ref] of rows) console.log(`  ${name.padEnd(width)}  ${value.padStart(9)}  ${ref}`);
}

async function chromiumVersion() {
  const r = spawnSync(process.env.PUNCHRUN_CHROMIUM || '/usr/bin/chromium', ['--version'], { encoding: 'utf8' });
  return (r.stdout || '').trim().replace(/^Chromium\s*/, '') || 'unknown';
}

main().catch((e) => { console.error('figures: ' + (e.stack || e)); process.exit(1); });

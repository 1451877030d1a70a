// What the browser tests share: a static server on 127.0.0.1, a headless Chromium of its own,
// a page whose console is collected, and a small PNG reader for checking what was drawn.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const CHROMIUM = process.env.PUNCHRUN_CHROMIUM || '/usr/bin/chromium';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.json': 'application/json', '.png': 'image/png',
};

// Serves `root` on 127.0.0.1 at a free port the system picks; resolves to { url, close }.
function serve(folder) {
  const root = path.resolve(folder);
  const server = http.createServer((req, res) => {
    let file;
    try {
      file = path.join(root, path.normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)));
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    if (!file.startsWith(root + path.sep)) { res.writeHead(403).end(); return; }
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404).end(); return; }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store' });
      res.end(data);
    });
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ url: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

// A headless Chromium with its own throwaway profile, no background traffic, and WebGL2 in
// software: ANGLE over Mesa's EGL (llvmpipe, the fastest here), or SwiftShader.
async function launch(angle = process.env.PUNCHRUN_ANGLE || 'gl-egl') {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'punchrun-chromium-'));
  const args = [
    `--use-angle=${angle}`, '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--no-default-browser-check', '--disable-default-apps', '--disable-extensions', '--mute-audio',
    '--autoplay-policy=user-gesture-required', '--disable-features=Translate,MediaRouter,OptimizationHints',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, userDataDir: profile, args,
    protocolTimeout: 600000 });
  const close = async () => {
    await browser.close().catch(() => {});
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// A page at the given size whose console lines are kept in order, with a way to wait for one.
async function openPage(browser, { width, height, scale = 1, touch = false }) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: scale, hasTouch: touch, isMobile: touch });
  const lines = [];
  const waiters = [];
  page.on('console', (m) => {
    const line = m.text();
    lines.push(line);
    for (const w of waiters.slice()) if (w.test(line)) { waiters.splice(waiters.indexOf(w), 1); w.resolve(line); }
  });
  page.on('pageerror', (e) => lines.push('pageerror: ' + e.message));
  // Resolves with the first line (already seen or to come) that matches; rejects after `ms`.
  const waitForLine = (pattern, ms, from = 0) => {
    const seen = lines.slice(from).find((l) => pattern.test(l));
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const w = { test: (l) => pattern.test(l), resolve };
      waiters.push(w);
      setTimeout(() => {
        const i = waiters.indexOf(w);
        if (i >= 0) {
          waiters.splice(i, 1);
          reject(new Error(`no console line matching ${pattern} within ${ms / 1000} s; the last lines:\n  ` +
            lines.slice(-15).join('\n  ')));
        }
      }, ms);
    });
  };
  return { page, lines, waitForLine };
}

// Waits until the game has drawn `count` more frames (the page counts them).
async function waitFrames(page, count, ms = 120000) {
  const start = await page.evaluate(() => window.punchrunFrames || 0);
  await page.waitForFunction((n) => (window.punchrunFrames || 0) >= n, { timeout: ms, polling: 50 }, start + count);
}

// Waits until the game has drawn a frame of the named scene.
async function waitScene(page, scene, ms = 120000) {
  await page.waitForFunction((s) => window.punchrunScene === s, { timeout: ms, polling: 20 }, scene);
}

// Decodes an 8-bit RGB or RGBA PNG (what Chromium's screenshots are) into { width, height, rgba }.
function decodePng(buffer) {
  const sig = '89504e470d0a1a0a';
  if (buffer.subarray(0, 8).toString('hex') !== sig) throw new Error('not a PNG');
  let at = 8, width = 0, height = 0, depth = 0, type = 0;
  const idat = [];
  while (at < buffer.length) {
    const len = buffer.readUInt32BE(at);
    const kind = buffer.toString('ascii', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + len);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4); depth = body[8]; type = body[9];
      if (body[12] !== 0) throw new Error('interlaced PNGs are not read here');
    } else if (kind === 'IDAT') idat.push(body);
    else if (kind === 'IEND') break;
    at += 12 + len;
  }
  const channels = { 2: 3, 6: 4 }[type];
  if (depth !== 8 || !channels) throw new Error(`PNG colour type ${type} at ${depth} bits is not read here`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const prev = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? out[x - channels] : 0, b = prev[x], c = x >= channels ? prev[x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[x] = v & 255;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    for (let k = 0; k < 3; k++) rgba[i * 4 + k] = pixels[i * channels + k];
    rgba[i * 4 + 3] = channels === 4 ? pixels[i * channels + 3] : 255;
  }
  return { width, height, rgba };
}

// How varied a picture is: the number of distinct colours (quantised to 5 bits a channel) and
// the share of the most common one.
function colourStats(image) {
  const counts = new Map();
  const n = image.width * image.height;
  for (let i = 0; i < n; i++) {
    const key = ((image.rgba[i * 4] >> 3) << 10) | ((image.rgba[i * 4 + 1] >> 3) << 5) | (image.rgba[i * 4 + 2] >> 3);
    counts.set(key, (counts.get(key) || 0) + 1);
  }
  let top = 0;
  for (const c of counts.values()) top = Math.max(top, c);
  return { distinct: counts.size, topShare: top / n };
}

// The mean absolute difference of two equally sized pictures, 0..255.
function difference(a, b) {
  if (a.width !== b.width || a.height !== b.height) return 255;
  let sum = 0;
  for (let i = 0; i < a.rgba.length; i += 4)
    sum += Math.abs(a.rgba[i] - b.rgba[i]) + Math.abs(a.rgba[i + 1] - b.rgba[i + 1]) + Math.abs(a.rgba[i + 2] - b.rgba[i + 2]);
  return sum / (a.width * a.height * 3);
}

// The part of a picture inside { x, y, w, h } (pixels, from the top left).
function crop(image, { x, y, w, h }) {
  const rgba = Buffer.alloc(w * h * 4);
  for (let row = 0; row < h; row++)
    image.rgba.copy(rgba, row * w * 4, ((y + row) * image.width + x) * 4, ((y + row) * image.width + x + w) * 4);
  return { width: w, height: h, rgba };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

module.exports = { serve, launch, openPage, waitFrames, waitScene, decodePng, colourStats, difference, crop, sleep };

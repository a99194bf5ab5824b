// Shared pieces of the browser tests and the bench: a static server for the built page,
// Debian's chromium driven by playwright-core, screenshots and a small PNG reader.
import { accessSync, constants, existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { delimiter, dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, '..', '..');
export const distDir = resolve(process.env.WHIRLWOOD_WEB_DIST || join(repoRoot, 'build', 'web', 'dist'));
export const artifactsDir = resolve(process.env.WHIRLWOOD_WEB_ARTIFACTS || join(repoRoot, 'build', 'web', 'artifacts'));

// A phone held upright.
export const phone = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 3,
  isMobile: true,
  hasTouch: true,
};

// Without the background-networking flags chromium keeps trying to reach the outside.
export const chromiumFlags = [
  '--headless',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const mimeTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.ttf': 'font/ttf',
};

/** Serves `root` on 127.0.0.1 on a free port. Resolves to { url, port, close() }. */
export function startServer(root = distDir) {
  const base = resolve(root);
  const server = createServer((req, res) => {
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(base, path));
    if (file !== base && !file.startsWith(base + sep)) {
      res.writeHead(403).end();
      return;
    }
    let body;
    try {
      if (!statSync(file).isFile()) throw new Error('not a file');
      body = readFileSync(file);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    res.writeHead(200, {
      'Content-Type': mimeTypes[extname(file)] || 'application/octet-stream',
      'Content-Length': body.length,
      'Cache-Control': 'no-store',
    });
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  return new Promise((resolvePromise, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolvePromise({
        port,
        url: `http://127.0.0.1:${port}/`,
        close: () => new Promise((done) => server.close(() => done())),
      });
    });
  });
}

/** The chromium to drive: $WHIRLWOOD_CHROMIUM, or the first chromium on PATH. */
export function findChromium() {
  const fromEnv = process.env.WHIRLWOOD_CHROMIUM;
  if (fromEnv) return fromEnv;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // keep looking
      }
    }
  }
  throw new Error('chromium not found on PATH (install Debian\'s chromium or set WHIRLWOOD_CHROMIUM)');
}

/** Launches headless chromium. Playwright gives every launch a new, empty profile folder. */
export function launchBrowser() {
  return chromium.launch({ executablePath: findChromium(), headless: true, args: chromiumFlags });
}

export function isLocal(url) {
  if (/^(data|blob|about):/.test(url)) return true;
  try {
    return new URL(url).hostname === '127.0.0.1';
  } catch {
    return false;
  }
}

/**
 * A phone-sized context whose requests may not leave 127.0.0.1: they are aborted and listed
 * in `offsite`. Page errors, console errors and failed responses are collected too.
 */
export async function openPhone(browser, options = {}) {
  const context = await browser.newContext({ ...phone, ...options });
  const offsite = [];
  const pageErrors = [];
  const consoleErrors = [];
  const badResponses = [];
  const responses = [];
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (isLocal(url)) return route.continue();
    offsite.push(url);
    return route.abort('blockedbyclient');
  });
  context.on('request', (request) => {
    if (!isLocal(request.url()) && !offsite.includes(request.url())) offsite.push(request.url());
  });
  const page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  page.on('response', (response) => {
    responses.push(response);
    if (response.status() >= 400) badResponses.push(`${response.status()} ${response.url()}`);
  });
  return { context, page, offsite, pageErrors, consoleErrors, badResponses, responses };
}

/** Waits until the wasm runtime has started (the shell records the moment). */
export async function waitForRuntime(page, timeout = 20000) {
  await page.waitForFunction(() => window.whirlwoodShell && window.whirlwoodShell.runtimeReadyMs !== undefined,
    null, { timeout });
}

/** True once the game publishes window.whirlwood.state(); false if it never does. */
export async function waitForGameHooks(page, timeout = 5000) {
  try {
    await page.waitForFunction(() => window.whirlwood && typeof window.whirlwood.state === 'function', null,
      { timeout });
    return true;
  } catch {
    return false;
  }
}

/** The game's state snapshot as an object (state() may return an object or its JSON). */
export async function gameState(page) {
  return page.evaluate(() => {
    const s = window.whirlwood.state();
    return typeof s === 'string' ? JSON.parse(s) : s;
  });
}

export async function gameEvents(page) {
  return page.evaluate(() => {
    const e = window.whirlwood.events ? window.whirlwood.events() : [];
    return typeof e === 'string' ? JSON.parse(e) : e;
  });
}

/** Polls the game state until `predicate(state)` holds; returns that state. */
export async function waitForState(page, predicate, { timeout = 10000, interval = 50, what = 'state' } = {}) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    last = await gameState(page);
    if (predicate(last)) return last;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}; last state: ${JSON.stringify(last)}`);
    await page.waitForTimeout(interval);
  }
}

/** Taps the canvas at (fx, fy), fractions of its size. */
export async function tapCanvas(page, fx = 0.5, fy = 0.75) {
  const box = await page.locator('#canvas').boundingBox();
  await page.touchscreen.tap(box.x + box.width * fx, box.y + box.height * fy);
}

/**
 * Taps the canvas `perFrame` times in every animation frame, with synthetic touch events
 * dispatched from inside the page (a tap through the devtools protocol takes several frames),
 * until the game state satisfies `until` (the source of a function of the state) or the
 * time runs out. Resolves to the last state.
 */
export async function tapEveryFrame(page, { until, timeout = 30000, perFrame = 2, fx = 0.5, fy = 0.75 }) {
  return page.evaluate(({ untilSource, timeout, perFrame, fx, fy }) => {
    // eslint-disable-next-line no-new-func
    const done = new Function('s', `return (${untilSource})(s);`);
    const canvas = document.getElementById('canvas');
    const read = () => {
      const s = window.whirlwood.state();
      return typeof s === 'string' ? JSON.parse(s) : s;
    };
    let id = 1000;
    const tap = () => {
      const r = canvas.getBoundingClientRect();
      const x = r.left + r.width * fx;
      const y = r.top + r.height * fy;
      const touch = new Touch({
        identifier: id++, target: canvas, clientX: x, clientY: y, pageX: x, pageY: y, screenX: x, screenY: y,
      });
      canvas.dispatchEvent(new TouchEvent('touchstart', {
        touches: [touch], targetTouches: [touch], changedTouches: [touch], bubbles: true, cancelable: true,
      }));
      canvas.dispatchEvent(new TouchEvent('touchend', {
        touches: [], targetTouches: [], changedTouches: [touch], bubbles: true, cancelable: true,
      }));
    };
    const deadline = performance.now() + timeout;
    return new Promise((resolve) => {
      const frame = () => {
        const s = read();
        if (done(s) || performance.now() > deadline) return resolve(s);
        for (let i = 0; i < perFrame; i++) tap();
        requestAnimationFrame(frame);
      };
      frame();
    });
  }, { untilSource: until.toString(), timeout, perFrame, fx, fy });
}

/**
 * Throws knives so that each one arrives where an earlier knife is stuck, using the wheel's
 * rotation from the game state (`wheelAngle`, degrees): the angle at which the last knife
 * stuck is the angle at which a new knife meets it, so the next throw is timed for the wheel
 * to be back there when it arrives (the flight time is measured on the first throw). Runs
 * inside the page, frame by frame. Resolves to the last state once `offerOpen` holds or the
 * time runs out.
 */
export async function throwAtStuckKnife(page, { timeout = 30000, fx = 0.5, fy = 0.75 } = {}) {
  return page.evaluate(({ timeout, fx, fy }) => {
    const canvas = document.getElementById('canvas');
    const read = () => {
      const s = window.whirlwood.state();
      return typeof s === 'string' ? JSON.parse(s) : s;
    };
    let id = 5000;
    const tap = () => {
      const r = canvas.getBoundingClientRect();
      const x = r.left + r.width * fx;
      const y = r.top + r.height * fy;
      const touch = new Touch({ identifier: id++, target: canvas, clientX: x, clientY: y, pageX: x, pageY: y });
      const init = (touches) => ({
        touches, targetTouches: touches, changedTouches: [touch], bubbles: true, cancelable: true,
      });
      canvas.dispatchEvent(new TouchEvent('touchstart', init([touch])));
      canvas.dispatchEvent(new TouchEvent('touchend', init([])));
    };
    const wrap = (a) => ((((a + 180) % 360) + 360) % 360) - 180;
    const deadline = performance.now() + timeout;
    return new Promise((resolve) => {
      let last = read();
      let samples = []; // { t, angle } each time the game moved the wheel, the last 300 ms
      let tapAt = null; // { t, score, stage } of the throw in flight
      let flight = null; // ms from tap to stick, averaged over the throws so far
      let target = null; // wheel angle at which the last knife stuck on this wheel
      let before = null; // predicted miss angle at the previous frame
      const frame = (now) => {
        const s = read();
        if (s.offerOpen || performance.now() > deadline) return resolve(s);
        if (s.stage !== last.stage) {
          // A new wheel: earlier knives are gone.
          target = null;
          tapAt = null;
          samples = [];
        }
        // The game may draw fewer frames than the page gets; only real moves count.
        if (!samples.length || samples[samples.length - 1].angle !== s.wheelAngle) {
          samples.push({ t: now, angle: s.wheelAngle });
          while (samples.length > 2 && now - samples[0].t > 300) samples.shift();
        }
        if (tapAt && s.score > tapAt.score && s.stage === tapAt.stage) {
          const took = now - tapAt.t;
          flight = flight === null ? took : flight * 0.7 + took * 0.3;
          target = s.wheelAngle;
          tapAt = null;
          before = null;
        } else if (tapAt && now - tapAt.t > 2000) {
          tapAt = null; // the tap was not taken (no knife ready); try again
        }
        if (!tapAt) {
          let fire = target === null || flight === null;
          if (!fire && samples.length >= 2) {
            // Where the wheel will be when a knife thrown now arrives, against where the
            // last knife stuck; fire on the frame that crosses it.
            const first = samples[0];
            const newest = samples[samples.length - 1];
            let turned = 0;
            for (let i = 1; i < samples.length; i++) turned += wrap(samples[i].angle - samples[i - 1].angle);
            const speed = newest.t > first.t ? turned / (newest.t - first.t) : 0;
            const miss = wrap(newest.angle + speed * (now - newest.t + flight) - target);
            fire = before !== null && Math.sign(miss) !== Math.sign(before) && Math.abs(miss - before) < 90;
            before = miss;
          }
          if (fire) {
            tap();
            tapAt = { t: now, score: s.score, stage: s.stage };
          }
        }
        last = s;
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    });
  }, { timeout, fx, fy });
}

export async function screenshot(target, name) {
  mkdirSync(artifactsDir, { recursive: true });
  const path = join(artifactsDir, `${name}.png`);
  const png = await target.screenshot({ path });
  return { path, png };
}

/** Decodes an 8-bit, non-interlaced RGB or RGBA PNG (what chromium's screenshots are). */
export function decodePng(buffer) {
  if (buffer.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let offset = 8;
  let width = 0;
  let height = 0;
  let colourType = 0;
  const idat = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString('ascii', offset + 4, offset + 8);
    const data = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      const depth = data[8];
      colourType = data[9];
      if (depth !== 8 || (colourType !== 2 && colourType !== 6) || data[12] !== 0) {
        throw new Error(`unsupported PNG (depth ${depth}, colour type ${colourType}, interlace ${data[12]})`);
      }
    } else if (type === 'IDAT') {
      idat.push(data);
    } else if (type === 'IEND') {
      break;
    }
    offset += 12 + length;
  }
  const channels = colourType === 6 ? 4 : 3;
  const stride = width * channels;
  const raw = inflateSync(Buffer.concat(idat));
  const out = Buffer.alloc(width * height * 4);
  const prev = Buffer.alloc(stride);
  const line = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      let v = src[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = v & 0xff;
    }
    for (let x = 0; x < width; x++) {
      out[(y * width + x) * 4] = line[x * channels];
      out[(y * width + x) * 4 + 1] = line[x * channels + 1];
      out[(y * width + x) * 4 + 2] = line[x * channels + 2];
      out[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    line.copy(prev);
  }
  return { width, height, rgba: out };
}

/**
 * How much is drawn in an image: the share of pixels that differ from its most common
 * colour, and how many distinct colours there are (sampled on a grid).
 */
export function inkStats(png) {
  const { width, height, rgba } = decodePng(png);
  const counts = new Map();
  const step = Math.max(1, Math.floor(Math.min(width, height) / 200));
  let samples = 0;
  for (let y = 0; y < height; y += step) {
    for (let x = 0; x < width; x += step) {
      const i = (y * width + x) * 4;
      const key = (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2];
      counts.set(key, (counts.get(key) || 0) + 1);
      samples++;
    }
  }
  let mode = 0;
  for (const n of counts.values()) mode = Math.max(mode, n);
  return { width, height, colours: counts.size, inked: 1 - mode / samples };
}

/** Throws with a readable message if the page has no build to test. */
export function requireDist() {
  for (const file of ['index.html', 'whirlwood.js', 'whirlwood.wasm']) {
    if (!existsSync(join(distDir, file))) {
      throw new Error(`${join(distDir, file)} is missing: build the page first (scripts/build-web.sh)`);
    }
  }
}

export function writeArtifact(name, text) {
  mkdirSync(artifactsDir, { recursive: true });
  writeFileSync(join(artifactsDir, name), text);
}

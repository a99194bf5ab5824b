// Page weight and start-up time of the browser build, in headless chromium on 127.0.0.1.
// Prints "name value unit" lines on stdout; details go to stderr.
//
//   web_transfer_gzip  sum of gzip -9 sizes of every file the page loaded (goal < 1 MB)
//   web_transfer_raw   the same files uncompressed
//   web_first_frame    navigation start to the game's first drawn frame, median of the runs
//                      (goal < 1000 ms)
//   web_runtime_ready  navigation start to the wasm runtime being ready, median of the runs
//
// Usage: node bench.mjs [--runs N]
import { gzipSync } from 'node:zlib';
import { launchBrowser, openPhone, requireDist, startServer } from './tests/helpers.mjs';

const runsArg = process.argv.indexOf('--runs');
const runs = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 5;
if (!Number.isInteger(runs) || runs < 1) {
  console.error('bench: --runs needs a positive whole number');
  process.exit(2);
}

requireDist();
const server = await startServer();
const browser = await launchBrowser();

// The game reports its first frame through whirlwood_first_frame() (the shell keeps the
// time) or window.whirlwood.firstFrameMs. A build without either is timed to the first
// animation frame after the runtime started, which is when an SDL main loop first draws.
function firstFrame() {
  const shell = window.whirlwoodShell || {};
  const game = window.whirlwood || {};
  if (typeof game.firstFrameMs === 'number') return { ms: game.firstFrameMs, source: 'window.whirlwood.firstFrameMs' };
  if (typeof shell.firstFrameMs === 'number') return { ms: shell.firstFrameMs, source: 'whirlwood_first_frame()' };
  return null;
}

let gameSignals = true;

async function measure(withBodies) {
  const session = await openPhone(browser);
  const { page } = session;
  const loaded = new Map();
  const pending = [];
  if (withBodies) {
    page.on('response', (response) => {
      if (response.status() !== 200 || loaded.has(response.url())) return;
      loaded.set(response.url(), null);
      const url = response.url();
      pending.push(response.body().then((body) => loaded.set(url, body), () => loaded.delete(url)));
    });
  }
  await page.goto(server.url);
  await page.waitForFunction(() => window.whirlwoodShell && window.whirlwoodShell.runtimeFrameMs !== undefined,
    null, { timeout: 30000, polling: 10 });
  let frame = null;
  if (gameSignals) {
    try {
      await page.waitForFunction(firstFrame, null, { timeout: 10000, polling: 10 });
      frame = await page.evaluate(firstFrame);
    } catch {
      gameSignals = false; // no point waiting for it again
    }
  }
  const shell = await page.evaluate(() => ({
    readyMs: window.whirlwoodShell.runtimeReadyMs,
    frameMs: window.whirlwoodShell.runtimeFrameMs,
  }));
  frame = frame || { ms: shell.frameMs, source: 'first frame after runtime start' };
  frame.runtimeReadyMs = shell.readyMs;
  // Let late requests (manifest, icons) arrive before counting.
  await page.waitForTimeout(withBodies ? 1000 : 0);
  await Promise.all(pending);
  if (session.offsite.length) throw new Error(`requests left 127.0.0.1: ${session.offsite.join(', ')}`);
  if (session.pageErrors.length) throw new Error(`page errors: ${session.pageErrors.join('; ')}`);
  await session.context.close();
  return { frame, loaded };
}

try {
  const first = await measure(true);
  let gzip = 0;
  let raw = 0;
  for (const [url, body] of first.loaded) {
    if (!body) continue;
    const packed = gzipSync(body, { level: 9 }).length;
    gzip += packed;
    raw += body.length;
    console.error(`bench: ${new URL(url).pathname} ${body.length} bytes, ${packed} gzip`);
  }
  const frames = [first.frame];
  for (let i = 1; i < runs; i++) frames.push((await measure(false)).frame);
  const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const times = frames.map((f) => f.ms);
  const runList = times.map((t) => t.toFixed(0)).join(' ');
  console.error(`bench: first frame from ${first.frame.source}; runs (ms): ${runList}`);
  console.log(`web_transfer_gzip ${gzip} bytes`);
  console.log(`web_transfer_raw ${raw} bytes`);
  console.log(`web_first_frame ${median(times).toFixed(1)} ms`);
  console.log(`web_runtime_ready ${median(frames.map((f) => f.runtimeReadyMs)).toFixed(1)} ms`);
} finally {
  await browser.close();
  await server.close();
}

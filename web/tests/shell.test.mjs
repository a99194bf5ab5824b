// The page around the game: loading, canvas layout, touch behaviour, back key, audio,
// manifest. These run against whatever is in build/web/dist.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  decodePng, inkStats, launchBrowser, openPhone, requireDist, screenshot, startServer, waitForRuntime,
} from './helpers.mjs';

let server;
let browser;

before(async () => {
  requireDist();
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function loadedPhone(options) {
  const session = await openPhone(browser, options);
  await session.page.goto(server.url);
  await waitForRuntime(session.page);
  return session;
}

function assertStayedLocal(session) {
  assert.deepEqual(session.offsite, [], 'requests left 127.0.0.1');
  assert.deepEqual(session.badResponses, [], 'failed responses');
  assert.deepEqual(session.pageErrors, [], 'uncaught errors in the page');
}

async function canvasLayout(page) {
  return page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return {
      x: r.x, y: r.y, width: r.width, height: r.height,
      backingWidth: c.width, backingHeight: c.height,
      viewportWidth: document.documentElement.clientWidth,
      viewportHeight: document.documentElement.clientHeight,
      dpr: window.devicePixelRatio,
    };
  });
}

function assertLetterboxed(l) {
  assert.ok(Math.abs(l.width / l.height - 9 / 16) < 0.01, `canvas is not 9:16: ${JSON.stringify(l)}`);
  const fillsWidth = Math.abs(l.width - l.viewportWidth) <= 1;
  const fillsHeight = Math.abs(l.height - l.viewportHeight) <= 1;
  assert.ok(fillsWidth || fillsHeight, `canvas does not fill the viewport: ${JSON.stringify(l)}`);
  assert.ok(Math.abs(l.x - (l.viewportWidth - l.width) / 2) <= 1, `not centred across: ${JSON.stringify(l)}`);
  assert.ok(Math.abs(l.y - (l.viewportHeight - l.height) / 2) <= 1, `not centred down: ${JSON.stringify(l)}`);
  assert.equal(l.backingWidth, Math.floor(l.width * l.dpr), 'backing width is not CSS width x DPR');
  assert.equal(l.backingHeight, Math.floor(l.height * l.dpr), 'backing height is not CSS height x DPR');
}

describe('page', () => {
  test('loads from its own origin, starts the module and draws on the canvas', { timeout: 60000 }, async () => {
    const session = await loadedPhone();
    const { page } = session;
    // The game says when it has drawn; a build that does not is given a few frames.
    await page.waitForFunction(() => window.whirlwoodShell.firstFrameMs !== undefined, null, { timeout: 30000 })
      .catch(() => {});
    await page.evaluate(() => new Promise((done) => {
      let n = 0;
      const tick = () => (++n >= 10 ? done() : requestAnimationFrame(tick));
      requestAnimationFrame(tick);
    }));
    const { png } = await screenshot(page.locator('#canvas'), 'smoke-canvas');
    const ink = inkStats(png);
    assert.ok(ink.inked > 0.005 && ink.colours >= 3, `canvas looks blank: ${JSON.stringify(ink)}`);
    assert.equal(await page.locator('#loading').isHidden(), true, 'loading text still shown');
    const loaded = session.responses.map((r) => new URL(r.url()).pathname);
    for (const file of ['/', '/whirlwood.js', '/whirlwood.wasm']) {
      assert.ok(loaded.includes(file), `${file} not loaded`);
    }
    await screenshot(page, 'smoke-page');
    assertStayedLocal(session);
    await session.context.close();
  });

  test('keeps a centred 9:16 canvas in device pixels through resizes and rotations', { timeout: 60000 }, async () => {
    const session = await loadedPhone();
    const { page } = session;
    const sizes = [
      { width: 390, height: 844 }, // phone upright: bars top and bottom
      { width: 844, height: 390 }, // turned sideways: bars left and right
      { width: 600, height: 600 },
      { width: 333, height: 777 }, // sizes that do not divide evenly
      { width: 390, height: 844 },
    ];
    for (const size of sizes) {
      await page.setViewportSize(size);
      await page.waitForFunction(({ width, height }) =>
        document.documentElement.clientWidth === width && document.documentElement.clientHeight === height, size);
      // Layout runs from the resize event; give SDL's listener its turn as well.
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      assertLetterboxed(await canvasLayout(page));
    }
    assertStayedLocal(session);
    await session.context.close();
  });

  test('does not scroll, zoom, select or open a menu on the canvas', { timeout: 60000 }, async () => {
    const session = await loadedPhone();
    const { page } = session;
    const cases = [
      { type: 'contextmenu', make: 'MouseEvent' },
      { type: 'touchmove', make: 'TouchEvent' },
      { type: 'dblclick', make: 'MouseEvent' },
      { type: 'selectstart', make: 'Event' },
      { type: 'dragstart', make: 'Event' },
      { type: 'wheel', make: 'WheelEvent', init: { ctrlKey: true, deltaY: -100 } },
      { type: 'gesturestart', make: 'Event' },
    ];
    for (const c of cases) {
      const prevented = await page.evaluate(({ type, make, init }) => {
        const Ctor = window[make] || Event;
        const e = new Ctor(type, { bubbles: true, cancelable: true, ...(init || {}) });
        document.getElementById('canvas').dispatchEvent(e);
        return e.defaultPrevented;
      }, c);
      assert.equal(prevented, true, `${c.type} was not prevented`);
    }
    const style = await page.evaluate(() => {
      const s = getComputedStyle(document.getElementById('canvas'));
      return {
        touchAction: s.touchAction,
        userSelect: s.userSelect || s.webkitUserSelect,
        viewport: document.querySelector('meta[name=viewport]').content,
        overflow: getComputedStyle(document.body).overflow,
      };
    });
    assert.equal(style.touchAction, 'none');
    assert.equal(style.userSelect, 'none');
    assert.match(style.viewport, /user-scalable=no/);
    assert.equal(style.overflow, 'hidden');
    // A swipe on the canvas moves nothing.
    const box = await page.locator('#canvas').boundingBox();
    const client = await session.context.newCDPSession(page);
    const at = (y) => [{ x: box.x + box.width / 2, y }];
    await client.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(box.y + box.height * 0.8) });
    for (let i = 1; i <= 5; i++) {
      await client.send('Input.dispatchTouchEvent',
        { type: 'touchMove', touchPoints: at(box.y + box.height * (0.8 - i * 0.12)) });
    }
    await client.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    const scroll = await page.evaluate(() => ({ x: scrollX, y: scrollY, zoom: visualViewport.scale }));
    assert.deepEqual(scroll, { x: 0, y: 0, zoom: 1 });
    assertStayedLocal(session);
    await session.context.close();
  });

  test('turns the back gesture into an Escape key and stays on the page', { timeout: 60000 }, async () => {
    const session = await loadedPhone();
    const { page } = session;
    const url = page.url();
    await page.evaluate(() => {
      window.__keys = [];
      window.addEventListener('keydown', (e) => window.__keys.push({ key: e.key, code: e.code, keyCode: e.keyCode }));
    });
    for (let press = 1; press <= 2; press++) {
      await page.evaluate(() => history.back());
      await page.waitForFunction((n) => window.__keys.length >= n, press);
      await page.waitForFunction(() => history.state && history.state.whirlwood === 'guard');
    }
    const keys = await page.evaluate(() => window.__keys);
    assert.deepEqual(keys, [
      { key: 'Escape', code: 'Escape', keyCode: 27 },
      { key: 'Escape', code: 'Escape', keyCode: 27 },
    ]);
    assert.equal(page.url(), url);
    // A reload must not stack another guard entry on top of the existing one.
    const depth = await page.evaluate(() => history.length);
    await page.reload();
    await waitForRuntime(page);
    assert.equal(await page.evaluate(() => history.length), depth);
    assertStayedLocal(session);
    await session.context.close();
  });

  test('resumes audio on the first touch and pauses it while the page is hidden', { timeout: 60000 }, async () => {
    const session = await loadedPhone();
    const { page } = session;
    const stateOf = () => page.evaluate(() => window.__ctx.state);
    const waitFor = (state) => page.waitForFunction((s) => window.__ctx.state === s, state);
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);

    // As a browser that blocks autoplay would leave it.
    await page.evaluate(async () => {
      window.__ctx = new AudioContext();
      await window.__ctx.suspend();
    });
    assert.equal(await stateOf(), 'suspended');
    assert.equal(await page.evaluate(() => window.whirlwoodShell.audioContexts.includes(window.__ctx)), true);
    await page.touchscreen.tap(100, 400);
    await waitFor('running');

    await setHidden(true);
    await waitFor('suspended');
    await page.touchscreen.tap(100, 400); // no sound while hidden, touch or not
    await page.waitForTimeout(200);
    assert.equal(await stateOf(), 'suspended');
    await setHidden(false);
    await waitFor('running');
    assertStayedLocal(session);
    await session.context.close();
  });

  test('offers an installable manifest with icons of the stated sizes', { timeout: 60000 }, async () => {
    const session = await loadedPhone();
    const { page } = session;
    const head = await page.evaluate(() => ({
      manifest: document.querySelector('link[rel=manifest]')?.href,
      touchIcon: document.querySelector('link[rel=apple-touch-icon]')?.href,
      theme: document.querySelector('meta[name=theme-color]')?.content,
    }));
    const manifestResponse = await page.request.get(head.manifest);
    assert.equal(manifestResponse.status(), 200);
    const manifest = await manifestResponse.json();
    assert.equal(manifest.name, 'Whirlwood');
    assert.ok(manifest.short_name);
    assert.equal(manifest.display, 'fullscreen');
    assert.equal(manifest.orientation, 'portrait');
    assert.equal(manifest.theme_color, head.theme);
    assert.ok(manifest.background_color);
    const icons = [
      ...manifest.icons.map((icon) => ({ url: new URL(icon.src, head.manifest).href, sizes: icon.sizes })),
      { url: head.touchIcon, sizes: '180x180' },
    ];
    assert.deepEqual(manifest.icons.map((icon) => icon.sizes).sort(), ['192x192', '512x512']);
    for (const icon of icons) {
      const response = await page.request.get(icon.url);
      assert.equal(response.status(), 200, icon.url);
      const image = decodePng(await response.body());
      assert.equal(`${image.width}x${image.height}`, icon.sizes, icon.url);
      // A drawn icon, not a flat square.
      assert.ok(inkStats(await response.body()).colours > 50, `${icon.url} looks empty`);
    }
    assertStayedLocal(session);
    await session.context.close();
  });
});

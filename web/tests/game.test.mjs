// The game in the page, read through the state it publishes on window.whirlwood.
// Until a build publishes it, every test here is skipped with the reason.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  gameEvents, gameState, inkStats, launchBrowser, openPhone, requireDist, screenshot, startServer, tapCanvas,
  tapEveryFrame, throwAtStuckKnife, waitForGameHooks, waitForRuntime, waitForState,
} from './helpers.mjs';

const NO_GAME = 'window.whirlwood is not published by this build (the game has not landed yet)';

let server;
let browser;
let hasGame = false;

before(async () => {
  requireDist();
  server = await startServer();
  browser = await launchBrowser();
  const session = await openPhone(browser);
  await session.page.goto(server.url);
  await waitForRuntime(session.page);
  // The game sets itself up (art, sounds) before its first frame; its hooks are there by then.
  await session.page.waitForFunction(() => window.whirlwoodShell.firstFrameMs !== undefined || window.whirlwood,
    null, { timeout: 30000 }).catch(() => {});
  hasGame = await waitForGameHooks(session.page, 2000);
  await session.context.close();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const best = (s) => s.best ?? s.bestScore;

// The app opens on its home scene; PLAY sits at three quarters of the way down. The scene
// change takes a moment (a loading screen), so PLAY is pressed again only if nothing happened.
async function enterGameScene(page, timeout = 30000) {
  const deadline = Date.now() + timeout;
  let pressed = 0;
  let s = await gameState(page);
  while (s.scene !== 'GameScene') {
    if (Date.now() > deadline) throw new Error(`never reached the game scene; last state: ${JSON.stringify(s)}`);
    if (s.scene === 'HomeScene' && Date.now() - pressed > 5000) {
      await tapCanvas(page, 0.5, 0.75);
      pressed = Date.now();
    }
    await page.waitForTimeout(100);
    s = await gameState(page);
  }
  // Let the scene fade in and the first knife move into place.
  await page.waitForTimeout(1000);
  return gameState(page);
}

async function inGame(t) {
  if (!hasGame) {
    t.skip(NO_GAME);
    return null;
  }
  const session = await openPhone(browser);
  await session.page.goto(server.url);
  await waitForRuntime(session.page);
  assert.equal(await waitForGameHooks(session.page, 20000), true, 'window.whirlwood went missing');
  await enterGameScene(session.page);
  return session;
}

function assertStayedLocal(session) {
  assert.deepEqual(session.offsite, [], 'requests left 127.0.0.1');
  assert.deepEqual(session.pageErrors, [], 'uncaught errors in the page');
}

async function throwOne(page) {
  const before = await gameState(page);
  await tapCanvas(page);
  return waitForState(page, (s) => s.score > before.score || s.isGameOver,
    { timeout: 5000, what: 'the knife to land' });
}

// The run ends on a knife hitting a knife. With the wheel's angle in the state, each knife is
// timed to arrive where the last one stuck; without it, knives go at every frame and land
// close together.
async function failRun(page) {
  const s = typeof (await gameState(page)).wheelAngle === 'number'
    ? await throwAtStuckKnife(page, { timeout: 30000 })
    : await tapEveryFrame(page, { until: (state) => state.offerOpen, timeout: 30000 });
  assert.equal(s.offerOpen, true, `the run did not fail; last state: ${JSON.stringify(s)}`);
  return s;
}

describe('game', () => {
  test('loads into the game scene and draws it', { timeout: 60000 }, async (t) => {
    const session = await inGame(t);
    if (!session) return;
    const s = await gameState(session.page);
    assert.equal(s.stage, 1);
    assert.equal(s.score, 0);
    assert.equal(s.isGameOver, false);
    assert.equal(s.offerOpen, false);
    const { png } = await screenshot(session.page.locator('#canvas'), 'game-scene');
    const ink = inkStats(png);
    assert.ok(ink.inked > 0.05 && ink.colours > 16, `game scene looks blank: ${JSON.stringify(ink)}`);
    assert.ok(Array.isArray(await gameEvents(session.page)), 'events() is not an array');
    // The bench times the start-up to this call.
    assert.equal(typeof await session.page.evaluate(() => window.whirlwoodShell.firstFrameMs), 'number',
      'the game never called whirlwood_first_frame()');
    assertStayedLocal(session);
    await session.context.close();
  });

  test('a tap throws a knife that sticks', { timeout: 60000 }, async (t) => {
    const session = await inGame(t);
    if (!session) return;
    const s = await throwOne(session.page);
    assert.equal(s.isGameOver, false, `first knife failed: ${JSON.stringify(s)}`);
    assert.equal(s.score, 1);
    if ('knivesStuck' in s) assert.equal(s.knivesStuck, 1);
    assertStayedLocal(session);
    await session.context.close();
  });

  test('a knife hitting a knife ends the run with the continue offer', { timeout: 60000 }, async (t) => {
    const session = await inGame(t);
    if (!session) return;
    const s = await failRun(session.page);
    assert.equal(s.offerOpen, true);
    assert.equal(s.isGameOver, true);
    assertStayedLocal(session);
    await session.context.close();
  });

  test('a reload keeps the apples and the best score', { timeout: 90000 }, async (t) => {
    const session = await inGame(t);
    if (!session) return;
    const { page } = session;
    await throwOne(page);
    const failed = await failRun(page);
    assert.ok(failed.score >= 1, `the run scored nothing: ${JSON.stringify(failed)}`);
    // Left alone, the offer runs out and the run is over, best score and all.
    const ended = await waitForState(page, (s) => !s.offerOpen && s.isGameOver,
      { timeout: 20000, what: 'the continue offer to run out' });
    assert.ok(best(ended) >= failed.score, `best score not recorded: ${JSON.stringify(ended)}`);
    assert.ok(await page.evaluate(() => localStorage.length) > 0, 'nothing saved in localStorage');
    await page.reload();
    await waitForRuntime(page);
    assert.equal(await waitForGameHooks(page, 20000), true);
    const reloaded = await enterGameScene(page);
    assert.equal(reloaded.apples, ended.apples, 'apples changed across the reload');
    assert.equal(best(reloaded), best(ended), 'best score changed across the reload');
    assertStayedLocal(session);
    await session.context.close();
  });

  test('screenshot of the running game', { timeout: 60000 }, async (t) => {
    const session = await inGame(t);
    if (!session) return;
    await throwOne(session.page);
    await session.page.waitForTimeout(300);
    const { png, path } = await screenshot(session.page, 'game-running');
    const ink = inkStats(png);
    assert.ok(ink.inked > 0.05, `running game looks blank (${path}): ${JSON.stringify(ink)}`);
    assertStayedLocal(session);
    await session.context.close();
  });
});

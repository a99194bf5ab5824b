// The game in the page, read through the state it publishes on window.whirlwood.
// Until a build publishes it, every test here is skipped with the reason.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  gameEvents, gameState, inkStats, launchBrowser, openPhone, requireDist, screenshot, startServer, tapCanvas, tapEveryFrame,
  waitForGameHooks, waitForRuntime, waitForState,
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
  hasGame = await waitForGameHooks(session.page, 5000);
  await session.context.close();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const best = (s) => s.best ?? s.bestScore;

async function inGame(t) {
  if (!hasGame) {
    t.skip(NO_GAME);
    return null;
  }
  const session = await openPhone(browser);
  await session.page.goto(server.url);
  await waitForRuntime(session.page);
  assert.equal(await waitForGameHooks(session.page, 10000), true, 'window.whirlwood went missing');
  await waitForState(session.page, (s) => s.scene === 'GameScene', { timeout: 15000, what: 'the game scene' });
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

// Knives thrown at the same moment, frame after frame, land on top of each other, so the
// run soon ends on a knife hitting a knife.
async function failRun(page) {
  const s = await tapEveryFrame(page, { until: (state) => state.offerOpen, timeout: 30000 });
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
    assert.ok(best(failed) >= 1, `best score not recorded by the time the run failed: ${JSON.stringify(failed)}`);
    assert.ok(await page.evaluate(() => localStorage.length) > 0, 'nothing saved in localStorage');
    await page.reload();
    await waitForRuntime(page);
    assert.equal(await waitForGameHooks(page, 10000), true);
    const reloaded = await waitForState(page, (s) => s.scene === 'GameScene', { timeout: 15000, what: 'the game scene' });
    assert.equal(reloaded.apples, failed.apples, 'apples changed across the reload');
    assert.equal(best(reloaded), best(failed), 'best score changed across the reload');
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

// The globe's web page in a real browser: Debian's chromium, headless, driven with puppeteer-core,
// the page served by `python3 -m http.server` on 127.0.0.1. Checks what a person would see: the
// page loads without a console error and with the caption as its title; the canvas shows, pixel for
// pixel, the frame that the desktop build's zarn-frames writes for the same number of ticks; a
// click switches to tumbling (frame-equal again); Tab moves the focus and the globe goes on; a key
// stops the globe, keeps the picture and says how to start it again.
//
//   node browser_test.js SITE_DIR ZARN_FRAMES [SCREENSHOT.png]
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { PNG } = require('pngjs');
const { sleep, serve, launch } = require('./browser');

const [siteDir, framesTool, screenshotPath] = process.argv.slice(2);
if (!siteDir || !framesTool) {
  console.error('usage: node browser_test.js SITE_DIR ZARN_FRAMES [SCREENSHOT.png]');
  process.exit(2);
}

const CAPTION = '\u3000'.repeat(10) + 'Zarn\u3000\uFF08\u753B\u9762\u3092\u30AF\u30EA\u30C3\u30AF\u3059\u308B' +
    '\u3068\u56DE\u8EE2\u65B9\u5411\u3092\u5909\u66F4\u3057\u307E\u3059\uFF09';
const WIDTH = 678, HEIGHT = 495;
const TICK_MS = 50;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zarn-web-'));

// The whole run is bounded: a hang fails the test instead of holding up CI.
const deadline = setTimeout(() => {
  console.error('browser test: timed out after 240 s');
  process.exit(1);
}, 240000);

// RGB bytes of a PNG, row by row.
function rgbOf(png) {
  const image = PNG.sync.read(png);
  const rgb = Buffer.alloc(image.width * image.height * 3);
  for (let i = 0, j = 0; i < image.data.length; i += 4, j += 3) {
    rgb[j] = image.data[i];
    rgb[j + 1] = image.data[i + 1];
    rgb[j + 2] = image.data[i + 2];
  }
  return { width: image.width, height: image.height, rgb };
}

// The frames that the desktop build shows after the zarn-frames options `prefix` (ticks and clicks)
// and then `first`..`last` more ticks: one zarn-frames run, options in order.
function desktopFrames(prefix, first, last) {
  const dir = fs.mkdtempSync(path.join(work, 'frames-'));
  const args = [...prefix];
  if (first > 1) args.push('--ticks', String(first - 1));
  for (let n = first; n <= last; ++n) args.push('--ticks', '1', '--save', path.join(dir, `${n}.png`));
  childProcess.execFileSync(framesTool, args, { timeout: 120000 });
  const frames = new Map();
  for (let n = first; n <= last; ++n) frames.set(n, rgbOf(fs.readFileSync(path.join(dir, `${n}.png`))));
  return frames;
}

// The number of ticks at which `frames` shows `shot`, or 0.
function tickOf(frames, shot) {
  for (const [n, f] of frames) if (sameRgb(f, shot)) return n;
  return 0;
}

// The ticks that can have passed `since` when a screenshot was taken: any number from 1 (a loaded
// machine may be late by any amount), but no more than the time allows, since ticks never come
// early. Order, not rate.
function ticksAround(shot, since) {
  return [1, Math.ceil((shot.end - since) / TICK_MS) + 2];
}

// A click came after the desktop's run `prefix` showed the frame `seen` in the screenshot `seenShot`
// (no more ticks after it than the time to the click allows): the run with that click which shows
// `shot`, taken after the time `clickedAt`, at least two ticks after the click (the tick right after
// a click still draws the state the tick before it left).
function clickedRun(prefix, seen, seenShot, shot, clickedAt) {
  const [, last] = ticksAround(shot, clickedAt);
  const latest = seen + Math.ceil((clickedAt - seenShot.start) / TICK_MS) + 2;
  for (let before = seen; before <= latest; ++before) {
    const run = [...prefix, '--ticks', String(before), '--click'];
    const m = tickOf(desktopFrames(run, 2, last), shot);
    if (m) return { run, before, m };
  }
  return null;
}

function sameRgb(a, b) { return a.width === b.width && a.height === b.height && a.rgb.equals(b.rgb); }

function firstDifference(a, b) {
  for (let i = 0; i < a.rgb.length; i += 3) {
    if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) {
      const p = i / 3;
      return `(${p % a.width}, ${Math.floor(p / a.width)})`;
    }
  }
  return 'none';
}

// Waits until the canvas has shown `count` pictures different from `after` and from each other (the
// loop goes on), and returns the last; no fixed time, only a generous limit.
async function newFrames(page, after, count) {
  const seen = [after];
  const end = Date.now() + 30000;
  while (Date.now() < end) {
    const shot = await canvasShot(page);
    if (!seen.some((s) => sameRgb(s, shot))) {
      seen.push(shot);
      if (seen.length > count) return shot;
    }
  }
  throw new Error(`the canvas showed ${seen.length - 1} new pictures, not ${count}`);
}

// Makes the page hidden or shown, as another tab in front or a minimised browser does (headless,
// the browser keeps every page visible, so the document says it is not and tells its listeners).
async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// The canvas as shown, with the time span in which the screenshot was taken.
async function canvasShot(page) {
  const canvas = await page.$('#globe');
  const start = Date.now();
  const shot = rgbOf(await canvas.screenshot({ type: 'png' }));
  return Object.assign(shot, { start, end: Date.now() });
}

function save(shot, name) {
  const png = new PNG({ width: shot.width, height: shot.height });
  for (let i = 0, j = 0; j < shot.rgb.length; i += 4, j += 3) {
    png.data[i] = shot.rgb[j];
    png.data[i + 1] = shot.rgb[j + 1];
    png.data[i + 2] = shot.rgb[j + 2];
    png.data[i + 3] = 255;
  }
  const file = path.join(os.tmpdir(), name);
  fs.writeFileSync(file, PNG.sync.write(png));
  return file;
}

async function main() {
  const { server, url } = await serve(siteDir);
  const browser = await launch(path.join(work, 'profile'));
  const problems = [];
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 760, height: 600, deviceScaleFactor: 1 });
    page.on('console', (m) => { if (m.type() === 'error') problems.push(`console error: ${m.text()}`); });
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()}`));
    page.on('response', (r) => { if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`); });
    page.on('dialog', (d) => { problems.push(`dialog: ${d.message()}`); d.dismiss(); });

    const loaded = Date.now();
    await page.goto(url, { waitUntil: 'load' });
    assert.equal(await page.title(), CAPTION, 'the page title is the caption');
    // The first tick replaces the window colour with the black picture.
    await page.waitForFunction(() => {
      const c = document.getElementById('globe');
      return c.getContext('2d').getImageData(10, 10, 1, 1).data[0] === 0;
    }, { timeout: 10000 });
    assert.deepEqual(await page.$eval('#globe', (c) => [c.width, c.height]), [WIDTH, HEIGHT]);

    // Turning: some ticks in, the canvas is one of the desktop's frames. Right after that picture,
    // a click on the globe switches to tumbling. Then a right click, which switches nothing, and a
    // double-click, which switches once, back to turning. All frames are worked out afterwards.
    const box = await (await page.$('#globe')).boundingBox();
    const centre = [box.x + WIDTH / 2, box.y + HEIGHT / 2];
    // The page handles a click in the callback of its event, so once the click has returned it has
    // been handled; the pictures after it are waited for, not timed.
    // Hidden (another tab in front, the browser minimised), the page shows nothing, though the
    // ticks go on; shown again, the canvas is at once the desktop's frame for the ticks so far.
    await page.evaluate(() => {
      window.zarnPuts = 0;
      const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        ++window.zarnPuts;
        return put.apply(this, args);
      };
    });
    const puts = () => page.evaluate(() => window.zarnPuts);
    const beforeHidden = await newFrames(page, await canvasShot(page), 1);
    assert.ok(await puts() > 0, 'the canvas is painted with putImageData');
    await setHidden(page, true);
    const putsWhenHidden = await puts();
    await sleep(500);  // a while of the page's own, in which a shown page would tick ten times
    assert.equal(await puts(), putsWhenHidden, 'a hidden page paints nothing');
    await setHidden(page, false);
    const shownAgain = await canvasShot(page);

    const turning = await newFrames(page, await canvasShot(page), 5);
    await page.mouse.click(...centre);
    const clicked = Date.now();
    const tumbling = await newFrames(page, await canvasShot(page), 3);
    await page.mouse.click(...centre, { button: 'right' });
    const afterRightClick = await newFrames(page, tumbling, 3);
    const beforeDoubleClick = await canvasShot(page);
    await page.mouse.click(...centre, { count: 2 });
    const doubleClicked = Date.now();
    const afterDoubleClick = await newFrames(page, await canvasShot(page), 3);

    const frames = desktopFrames([], 1, ticksAround(tumbling, loaded)[1]);
    const tick = tickOf(frames, turning);
    if (tick === 0) {
      throw new Error(`the canvas matches none of the desktop's first ${frames.size} frames ` +
                      `(saved ${save(turning, 'zarn-web-turning.png')}; first difference from frame 20 at ` +
                      `${firstDifference(turning, frames.get(Math.min(20, frames.size)))})`);
    }
    console.log(`turning: the canvas is the desktop's frame after ${tick} ticks`);
    const hiddenAt = tickOf(frames, beforeHidden), shownAt = tickOf(frames, shownAgain);
    assert.ok(hiddenAt > 0, 'before the page was hidden the canvas is a desktop frame');
    assert.ok(shownAt > hiddenAt, `shown again, the canvas is a later desktop frame (${hiddenAt}, then ${shownAt})`);
    console.log(`hidden at tick ${hiddenAt}, shown again at tick ${shownAt}`);

    assert.equal(tickOf(frames, tumbling), 0, 'after the click the globe no longer turns');
    const click = clickedRun([], tick, turning, tumbling, clicked);
    if (!click) throw new Error(`after the click the canvas matches no tumbling frame (saved ${save(tumbling, 'zarn-web-tumbling.png')})`);
    console.log(`tumbling: the canvas is the desktop's frame ${click.m} ticks after a click after ${click.before} ticks`);

    // The right click left the motion as it was: the same tumbling run goes on.
    const tumblingFrames = desktopFrames(click.run, 1, ticksAround(afterDoubleClick, clicked)[1]);
    assert.ok(tickOf(tumblingFrames, afterRightClick) > click.m, 'a right click switches nothing');
    // The double-click switched once: back to turning, from where the tumbling had got to.
    const seen = tickOf(tumblingFrames, beforeDoubleClick);
    assert.ok(seen > 0, 'before the double-click the globe tumbles on');
    assert.equal(tickOf(tumblingFrames, afterDoubleClick), 0, 'the double-click switches');
    const twice = clickedRun(click.run, seen, beforeDoubleClick, afterDoubleClick, doubleClicked);
    if (!twice) throw new Error(`after the double-click the canvas matches no frame of one click (saved ${save(afterDoubleClick, 'zarn-web-double.png')})`);
    console.log(`double-click: the canvas is the desktop's frame ${twice.m} ticks after one more click`);

    // Tab moves the focus and the globe goes on.
    const focusBefore = await page.evaluate(() => document.activeElement && document.activeElement.id);
    await page.keyboard.press('Tab');
    const focusAfter = await page.evaluate(() => document.activeElement && document.activeElement.id);
    assert.notEqual(focusAfter, focusBefore, 'Tab moves the focus');
    await newFrames(page, await canvasShot(page), 2);  // after Tab the globe goes on
    assert.ok(!(await page.$eval('body', (e) => e.classList.contains('closed'))), 'Tab does not close the globe');

    // The page as a person sees it, for the README.
    if (screenshotPath) await page.screenshot({ path: screenshotPath, type: 'png' });

    // Any other key closes the globe as far as a page can: the loop stops, the picture stays and the
    // page says how to start it again.
    await page.keyboard.press('a');
    await page.waitForFunction(() => document.body.classList.contains('closed'), { timeout: 10000 });
    const closed = await canvasShot(page);
    // Nothing may change any more: a while of the page's own, in which a running loop would tick.
    await sleep(500);
    assert.ok(sameRgb(closed, await canvasShot(page)), 'after a key the ticks stop');
    assert.ok(closed.rgb.some((v) => v !== 0), 'after a key the picture stays');
    const status = await page.$eval('#status', (e) => e.textContent);
    assert.match(status, /closed/i);
    assert.match(status, /reload/i);
    // Clicks do nothing any more.
    await page.mouse.click(...centre);
    await sleep(200);
    assert.ok(sameRgb(closed, await canvasShot(page)), 'a closed globe stays still');
  } finally {
    await browser.close();
    server.kill();
  }
  assert.deepEqual(problems, [], 'the page logged no error');
  console.log('browser test: passed');
}

main().then(() => {
  clearTimeout(deadline);
  fs.rmSync(work, { recursive: true, force: true });
}, (error) => {
  console.error(`browser test: FAILED: ${error.message}`);
  process.exit(1);
});

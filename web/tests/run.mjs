// The page's tests: headless Chromium on the site that tools/web.sh builds, its pictures held
// against the native program's snapshots of the same command lines.
//
// Usage: node web/tests/run.mjs SITE NATIVE_PROGRAM
// Prints a line a test and last "N passed, N failed"; exits 1 when any test failed.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import {
  comparePictures,
  launchChromium,
  nativeSnapshot,
  openPage,
  serveSite,
  state,
  waitForPicture,
  waitForPictures,
  waitForStatus,
} from './browser.mjs';

const [site, nativeProgram] = process.argv.slice(2);
if (!site || !nativeProgram) {
  console.error('usage: node web/tests/run.mjs SITE NATIVE_PROGRAM');
  process.exit(2);
}

const siteLimitBytes = 150 * 1000;
// Tests at once: the golden runs take their twelve seconds in real time, but little CPU.
const concurrency = 4;

const tests = [];
function test(name, body) {
  tests.push({ name, body });
}

// The same virtual clock and seed: the same pictures as the native program, to the pixel. First,
// so that their twelve seconds of real time run beside the other tests.
for (const adapter of ['vga', 'ega', 'cga']) {
  test(`picture() is the native --snapshot, pixel for pixel: --adapter=${adapter}`, async (use) => {
    const commandLine = `--seed=7 --time=10:08:00 --seconds=12 --adapter=${adapter}`;
    const expected = nativeSnapshot(nativeProgram, commandLine);
    const { page } = await use(commandLine);
    const ended = await waitForStatus(page, 60000);
    assert.equal(ended.status, 0, ended.text);
    const shown = await page.evaluate(() => wirescape.picture());
    const comparison = await comparePictures(page, shown, expected);
    assert.deepEqual(comparison, { sizes: [640, 480, 640, 480], differing: 0 });
  });
}

test('the site is its three files, at most 150 KB compressed', async () => {
  const files = readdirSync(site).sort();
  assert.deepEqual(files, ['index.html', 'wirescape.js', 'wirescape.wasm']);
  const compressed = files.reduce(
    (sum, file) => sum + gzipSync(readFileSync(join(site, file)), { level: 9 }).length,
    0
  );
  assert.ok(compressed <= siteLimitBytes, `${compressed} bytes compressed`);
});

test('the canvas shows lit pixels, and the page fetches nothing from elsewhere', async (use) => {
  const { page, outside, errors } = await use('');
  await page.waitForFunction(
    () => {
      const screen = document.getElementById('screen');
      const pixels = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
      let lit = 0;
      for (let i = 0; i < pixels.length; i += 4) {
        lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 0 ? 1 : 0;
      }
      return lit > 200;
    },
    null,
    { timeout: 10000, polling: 100 }
  );
  assert.equal((await state(page)).status, null);
  assert.deepEqual(outside, []);
  assert.deepEqual(errors, []);
});

test('a key ends the run with status 0, and the page offers to run again', async (use) => {
  const { page } = await use('/T10');
  await waitForPictures(page, 5);
  await page.keyboard.press('x');
  const ended = await waitForStatus(page);
  assert.equal(ended.status, 0);
  assert.equal(ended.text, '');
  assert.match(await page.textContent('#ending-text'), /status 0/);
  assert.equal(await page.isVisible('#again'), true);
});

test('/S: the three lines, Right turns /W100 into /W99, a run again starts clean', async (use) => {
  const atStart = nativeSnapshot(nativeProgram, '/S');
  const afterRight = nativeSnapshot(nativeProgram, '/S', '\u001b[C');
  const { page } = await use('/S');
  // The two screens differ, so each comparison below can tell them apart.
  assert.notEqual((await comparePictures(page, atStart, afterRight)).differing, 0);
  assert.equal((await waitForPicture(page, atStart)).differing, 0);
  await page.keyboard.press('ArrowRight');
  assert.equal((await waitForPicture(page, afterRight)).differing, 0);
  // Any other key rings the bell, written to standard output and sounded: the keys before it
  // let the page sound.
  await page.evaluate(() => {
    window.tonesForTests = 0;
    const original = AudioContext.prototype.createOscillator;
    AudioContext.prototype.createOscillator = function () {
      ++window.tonesForTests;
      return original.call(this);
    };
  });
  await page.keyboard.press('KeyQ');
  await page.waitForFunction(() => wirescape.text === '\u0007\n', null, { timeout: 5000 });
  assert.equal(await page.evaluate(() => window.tonesForTests), 1);
  await page.keyboard.press('End');
  await page.keyboard.press('Escape');
  assert.equal((await waitForStatus(page)).status, 0);
  // A new instance: the width is 100 again, not the 99 this run left.
  await page.click('#again');
  assert.equal((await waitForPicture(page, atStart)).differing, 0);
  const again = await state(page);
  assert.equal(again.status, null);
  assert.equal(again.text, '');
});

test('/T4 shows the tail, the caret and the range in fixed-width text, status 1', async (use) => {
  const { page } = await use('/T4');
  const expected = ' /T4\n   ^ Valid range is 5 thru 120';
  assert.deepEqual(await waitForStatus(page), { status: 1, text: expected, pictures: 0 });
  assert.equal(await page.textContent('#console'), expected);
  assert.equal(await page.isVisible('#console'), true);
  const font = await page.$eval('#console', (block) => getComputedStyle(block).fontFamily);
  assert.match(font, /monospace/);
});

test('a wrong option, or one the page does not take: one line, status 2', async (use) => {
  for (const [commandLine, named] of [
    ['--bogus', "'--bogus'"],
    ['--trace=out /T10', "'--trace'"],
    ['--snapshot=out.png', "'--snapshot'"],
    ['--display=web', "'--display'"],
    ['--help', "'--help'"],
    ['--fps=9', "'--fps'"],
  ]) {
    const { page, close } = await use(commandLine);
    const ended = await waitForStatus(page);
    assert.equal(ended.status, 2, commandLine);
    assert.match(ended.text, /^wirescape: [^\n]*\n$/, commandLine);
    assert.ok(ended.text.includes(named), ended.text);
    await close();
  }
});

test('what the address brings is shown as text, never as markup', async (use) => {
  const { page } = await use('<b>bold</b>');
  const ended = await waitForStatus(page);
  assert.equal(ended.status, 1);
  assert.equal(ended.text, " <b>bold</b>\n ^ A '/' was expected");
  assert.equal(await page.textContent('#console'), ended.text);
  assert.equal(await page.$('b'), null);
});

// Counted over two seconds of the page's own clock; only the upper bound is held.
for (const fps of [30, 60]) {
  test(`pictures come no faster than 1.05 x --fps=${fps}`, async (use) => {
    const { page } = await use(`--fps=${fps}`);
    await waitForPictures(page, 3);
    const before = await page.evaluate(() => [wirescape.pictures, performance.now()]);
    await page.waitForTimeout(2000);
    const after = await page.evaluate(() => [wirescape.pictures, performance.now()]);
    const seconds = (after[1] - before[1]) / 1000;
    const pictures = after[0] - before[0];
    assert.ok(pictures > 0, 'no pictures came');
    assert.ok(pictures <= 1.05 * fps * seconds + 1, `${pictures} pictures in ${seconds} s`);
  });
}

test('a hidden page, without animation frames, goes on by the timer', async (use) => {
  const { page } = await use('/T10');
  await waitForPictures(page, 10);
  const before = await page.evaluate(() => {
    window.requestAnimationFrame = () => 0;
    Object.defineProperty(document, 'hidden', { get: () => true });
    document.dispatchEvent(new Event('visibilitychange'));
    return wirescape.pictures;
  });
  await waitForPictures(page, before + 30);
  assert.equal((await state(page)).status, null);
});

// Device pixels at twice the page's: the 4:3 area of a 1000 x 600 page is 800 x 600, 100 from
// the left, 1600 x 1200 device pixels. Nearest scaling shows only the picture's own colours;
// smooth scaling blends them, and so does sharp scaling for the 2.5 it takes past the 2 x 2.
for (const [scale, blends] of [
  ['nearest', false],
  ['smooth', true],
  ['sharp', true],
]) {
  const name = `the canvas is 4:3, centred, in device pixels; --scale=${scale} ${
    blends ? 'blends' : 'keeps'
  } colours`;
  test(name, async (use) => {
    const { page } = await use(`--scale=${scale} --seed=3 --time=12:00:00 /T5`, {
      viewport: { width: 1000, height: 600 },
      deviceScaleFactor: 2,
    });
    await waitForPictures(page, 60);
    const layout = await page.$eval('#screen', (screen) => ({
      width: screen.width,
      height: screen.height,
      left: screen.style.left,
      top: screen.style.top,
      cssWidth: screen.style.width,
    }));
    assert.deepEqual(layout, {
      width: 1600,
      height: 1200,
      left: '100px',
      top: '0px',
      cssWidth: '800px',
    });
    const colours = await page.evaluate(async () => {
      const shown = wirescape.picture();
      const screen = document.getElementById('screen');
      const onScreen = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
      const picture = (await decodePictureForTests(shown)).data;
      const set = (pixels) => {
        const found = new Set();
        for (let i = 0; i < pixels.length; i += 4) {
          found.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
        }
        return found;
      };
      const own = set(picture);
      const foreign = [...set(onScreen)].filter((colour) => !own.has(colour));
      return { foreign: foreign.length, own: own.size };
    });
    assert.ok(colours.own > 1, 'the picture has lines');
    assert.equal(colours.foreign > 0, blends, `${colours.foreign} colours not in the picture`);
    // Only what changed is drawn again, picture after picture; that adds up to a whole draw.
    const differing = await page.evaluate(() => {
      const screen = document.getElementById('screen');
      const context = screen.getContext('2d');
      const drawn = context.getImageData(0, 0, screen.width, screen.height).data;
      window.dispatchEvent(new Event('resize'));
      const whole = context.getImageData(0, 0, screen.width, screen.height).data;
      let count = 0;
      for (let i = 0; i < drawn.length; ++i) {
        count += drawn[i] === whole[i] ? 0 : 1;
      }
      return count;
    });
    assert.equal(differing, 0, 'a whole draw differs from what the changes drew');
  });
}

test('full screen by the button and by a double-click', async (use) => {
  const { page } = await use('/T10');
  await waitForPictures(page, 2);
  await page.click('#full-screen');
  await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000 });
  await page.dblclick('#stage');
  await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5000 });
  await page.dblclick('#stage');
  await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000 });
  assert.equal((await state(page)).status, null);
});

const server = await serveSite(site);
const browser = await launchChromium();
let passed = 0;
let failed = 0;

async function runTest({ name, body }) {
  const opened = [];
  const use = async (commandLine, contextOptions) => {
    const page = await openPage(browser, server.origin, commandLine, contextOptions);
    opened.push(page);
    return page;
  };
  const started = Date.now();
  try {
    await body(use);
    ++passed;
    console.log(`ok   ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (error) {
    ++failed;
    console.log(`FAIL ${name}\n     ${String(error.stack || error).replaceAll('\n', '\n     ')}`);
  } finally {
    await Promise.all(opened.map((page) => page.close().catch(() => {})));
  }
}

const waiting = [...tests];
await Promise.all(
  Array.from({ length: concurrency }, async () => {
    while (waiting.length > 0) {
      await runTest(waiting.shift());
    }
  })
);
await browser.close();
await server.close();
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);

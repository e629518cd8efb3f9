// The page's figures, printed and held against nothing: the site's compressed size, how soon
// after the page's load the first picture is shown in headless Chromium, and the CPU the page's
// renderer takes at 60 Hz beside the native window's under Xvfb with SDL's software renderer.
//
// Usage: node web/tests/measure.mjs SITE NATIVE_PROGRAM
import { execFileSync, spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launchChromium, openPage, serveSite, waitForPictures } from './browser.mjs';

const [site, nativeProgram] = process.argv.slice(2);
if (!site || !nativeProgram) {
  console.error('usage: node web/tests/measure.mjs SITE NATIVE_PROGRAM');
  process.exit(2);
}

const loads = 10;
const settleMilliseconds = 2000;
const measuredSeconds = 10;
// The window's own default size, so that both scale the picture to as many pixels, and the
// same scenes for both.
const viewport = { width: 960, height: 720 };
const measuredArguments = ['--seed=1'];

const sleep = (milliseconds) => new Promise((woken) => setTimeout(woken, milliseconds));
const kilobytes = (bytes) => (bytes / 1000).toFixed(1) + ' KB';

function siteSize() {
  const sizes = readdirSync(site)
    .sort()
    .map((file) => [file, gzipSync(readFileSync(join(site, file)), { level: 9 }).length]);
  const total = sizes.reduce((sum, [, size]) => sum + size, 0);
  const each = sizes.map(([file, size]) => `${file} ${kilobytes(size)}`).join(', ');
  console.log(`site: ${kilobytes(total)} compressed with gzip -9 (${each})`);
}

async function firstPicture(browser, origin) {
  const times = [];
  for (let load = 0; load < loads; ++load) {
    const { page, close } = await openPage(browser, origin, '', { viewport });
    await waitForPictures(page, 1);
    times.push(
      await page.evaluate(
        () => performance.getEntriesByName('wirescape-first-picture')[0].startTime
      )
    );
    await close();
  }
  times.sort((a, b) => a - b);
  const median = times[loads >> 1].toFixed(0);
  const slowest = times[loads - 1].toFixed(0);
  console.log(
    `first picture: median ${median} ms, slowest ${slowest} ms after the page's load` +
      ` (${loads} loads, each in a new context)`
  );
}

// CPU seconds of each process of the browser, by its id.
async function browserTimes(session) {
  const { processInfo } = await session.send('SystemInfo.getProcessInfo');
  return new Map(processInfo.map((process) => [process.id, process]));
}

async function pageCpu(browser, origin) {
  const session = await browser.newBrowserCDPSession();
  const { page, close } = await openPage(browser, origin, measuredArguments.join(' '), {
    viewport,
  });
  await waitForPictures(page, 1);
  await sleep(settleMilliseconds);
  const before = await browserTimes(session);
  const picturesBefore = await page.evaluate(() => wirescape.pictures);
  await sleep(measuredSeconds * 1000);
  const after = await browserTimes(session);
  const pictures = (await page.evaluate(() => wirescape.pictures)) - picturesBefore;
  await close();
  // The page's renderer is the one that worked; the others are idle.
  const used = { renderer: 0, GPU: 0, browser: 0 };
  for (const [id, process] of after) {
    const spent = process.cpuTime - (before.get(id)?.cpuTime ?? 0);
    if (process.type === 'renderer') {
      used.renderer = Math.max(used.renderer, spent);
    } else if (process.type in used) {
      used[process.type] += spent;
    }
  }
  const percent = (seconds) => ((seconds / measuredSeconds) * 100).toFixed(1) + ' %';
  console.log(
    `page at 60 Hz, ${viewport.width} x ${viewport.height}, ${measuredArguments}: renderer ${percent(used.renderer)}` +
      ` of a core (GPU process ${percent(used.GPU)}, browser ${percent(used.browser)});` +
      ` ${(pictures / measuredSeconds).toFixed(1)} pictures a second`
  );
}

// utime + stime of a process, in seconds.
function processSeconds(id) {
  const fields = readFileSync(`/proc/${id}/stat`, 'utf8').split(') ')[1].split(' ');
  const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK']).toString());
  return (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;
}

async function nativeCpu() {
  // Xvfb picks a free display and says which on descriptor 3.
  const server = spawn(
    'Xvfb',
    ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] }
  );
  const display = await new Promise((chosen) =>
    server.stdio[3].once('data', (data) => chosen(String(data).trim()))
  );
  const program = spawn(nativeProgram, ['--display=window', ...measuredArguments], {
    stdio: 'ignore',
    env: { ...process.env, DISPLAY: `:${display}`, SDL_RENDER_DRIVER: 'software' },
  });
  try {
    await sleep(settleMilliseconds);
    const before = processSeconds(program.pid);
    await sleep(measuredSeconds * 1000);
    const spent = processSeconds(program.pid) - before;
    console.log(
      `native window at 60 Hz, ${viewport.width} x ${viewport.height}, ${measuredArguments},` +
        ` under Xvfb with` +
        ` SDL_RENDER_DRIVER=software: ${((spent / measuredSeconds) * 100).toFixed(1)} % of a core`
    );
  } finally {
    program.kill('SIGTERM');
    await new Promise((exited) => program.once('exit', exited));
    server.kill('SIGTERM');
  }
}

siteSize();
const server = await serveSite(site);
const browser = await launchChromium();
try {
  await firstPicture(browser, server.origin);
  await pageCpu(browser, server.origin);
} finally {
  await browser.close();
  await server.close();
}
await nativeCpu();

// What the page's tests and measurements share: the site served from this machine, Debian's
// Chromium headless driven by playwright-core, the page opened with a command line, and the
// native program's snapshots to hold its pictures against.
import { execFileSync } from 'node:child_process';
import { accessSync, constants, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { delimiter, extname, join, normalize, resolve } from 'node:path';
import { chromium } from 'playwright-core';

const mediaTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
};

// The site's folder on 127.0.0.1, on a port of the system's choosing, as any static server
// would serve it.
export async function serveSite(site) {
  const root = resolve(site);
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    let body = null;
    if (file.startsWith(root + '/')) {
      try {
        body = readFileSync(file);
      } catch {
        body = null;
      }
    }
    if (body === null) {
      response.writeHead(404).end();
      return;
    }
    const type = mediaTypes[extname(file)] || 'application/octet-stream';
    response.writeHead(200, { 'Content-Type': type });
    response.end(body);
  });
  await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((closed) => server.close(closed)),
  };
}

// The full path of chromium as PATH finds it.
export function chromiumOnPath() {
  for (const folder of (process.env.PATH || '').split(delimiter)) {
    const candidate = join(folder, 'chromium');
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not in this folder
    }
  }
  throw new Error('chromium is not on PATH (bash tools/web.sh installs it)');
}

// Headless Chromium with a new, empty profile (playwright-core makes one for each launch and
// removes it after), without the sandbox only where it cannot have one: as root.
export async function launchChromium() {
  const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  return chromium.launch({
    executablePath: chromiumOnPath(),
    headless: true,
    chromiumSandbox: !asRoot,
    args: [
      '--headless',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

// The page's address for a command line, written as a user would type it into the address.
export function pageAddress(origin, commandLine) {
  const args = commandLine.split(' ').map(encodeURIComponent).join('+');
  return `${origin}/index.html${commandLine === '' ? '' : '?args=' + args}`;
}

// Put into every page the tests open, for them alone: a PNG data URL decoded by the browser
// into its pixels (an ImageData).
function installPictureDecoder() {
  window.decodePictureForTests = async (url) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return context.getImageData(0, 0, image.width, image.height);
  };
}

// A new page (of a context of its own) on the command line; requests that leave the site are
// noted in outside.
export async function openPage(browser, origin, commandLine, contextOptions = {}) {
  const context = await browser.newContext({
    viewport: { width: 960, height: 720 },
    ...contextOptions,
  });
  await context.addInitScript(installPictureDecoder);
  const page = await context.newPage();
  const outside = [];
  page.on('request', (request) => {
    if (!request.url().startsWith(origin + '/') && !request.url().startsWith('data:')) {
      outside.push(request.url());
    }
  });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(pageAddress(origin, commandLine));
  return { page, context, outside, errors, close: () => context.close() };
}

export async function state(page) {
  return page.evaluate(() => ({
    status: window.wirescape.status,
    text: window.wirescape.text,
    pictures: window.wirescape.pictures,
  }));
}

export async function waitForStatus(page, timeout = 30000) {
  await page.waitForFunction(() => window.wirescape && window.wirescape.status !== null, null, {
    timeout,
    polling: 50,
  });
  return state(page);
}

export async function waitForPictures(page, count, timeout = 10000) {
  await page.waitForFunction((at) => window.wirescape && window.wirescape.pictures >= at, count, {
    timeout,
    polling: 20,
  });
}

// The native program's --snapshot of the same command line on the headless display, with its
// keys from standard input, as a PNG data URL.
export function nativeSnapshot(nativeProgram, commandLine, keys = '') {
  const folder = mkdtempSync(join(tmpdir(), 'wirescape-web-'));
  try {
    const snapshot = join(folder, 'snapshot.png');
    const arguments_ = ['--display=headless', `--snapshot=${snapshot}`];
    arguments_.push(...commandLine.split(' ').filter((argument) => argument !== ''));
    execFileSync(nativeProgram, arguments_, { input: keys, stdio: ['pipe', 'ignore', 'inherit'] });
    return 'data:image/png;base64,' + readFileSync(snapshot).toString('base64');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// How two PNG data URLs differ, decoded by the page's browser: their sizes and the number of
// pixels whose red, green or blue differ.
export async function comparePictures(page, first, second) {
  return page.evaluate(
    async ([one, other]) => {
      const [a, b] = [await decodePictureForTests(one), await decodePictureForTests(other)];
      let differing = 0;
      if (a.width === b.width && a.height === b.height) {
        for (let i = 0; i < a.data.length; i += 4) {
          const same =
            a.data[i] === b.data[i] &&
            a.data[i + 1] === b.data[i + 1] &&
            a.data[i + 2] === b.data[i + 2];
          differing += same ? 0 : 1;
        }
      }
      return { sizes: [a.width, a.height, b.width, b.height], differing };
    },
    [first, second]
  );
}

// Waits until the page's picture() matches the expected PNG, or the time is up; the last
// comparison either way.
export async function waitForPicture(page, expected, timeout = 10000) {
  const until = Date.now() + timeout;
  for (;;) {
    const shown = await page.evaluate(() => window.wirescape.picture());
    const comparison = shown === null ? null : await comparePictures(page, shown, expected);
    if ((comparison && comparison.differing === 0) || Date.now() > until) {
      return comparison;
    }
    await page.waitForTimeout(50);
  }
}

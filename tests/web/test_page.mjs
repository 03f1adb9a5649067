// The web page in headless Chromium, driven as a player would: cartridges through the file
// input, keys on the keyboard. Needs build/web (tools/scripts/web.sh) and the native build's
// vexo-run and test cartridges.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { delimiter, dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';

import { zipSync } from '../../web/node_modules/fflate/esm/index.mjs';
import { chromium } from '../../web/node_modules/playwright-core/index.mjs';
import { serve } from '../../web/serve.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');
const build = join(root, 'build');
const vexoRun = join(build, 'bin/vexo-run');
const demo = join(build, 'testroms/demo.bin');
const sramCount = join(build, 'testroms/sram_count.bin');
const out = join(build, 'web-test');
mkdirSync(out, { recursive: true });

// The browser: VEXO_CHROMIUM, or chromium on the PATH.
const chromiumPath = process.env.VEXO_CHROMIUM ??
  (process.env.PATH ?? '').split(delimiter).map((d) => join(d, 'chromium')).find(existsSync) ?? '/usr/bin/chromium';

let server, browser, base;

before(async () => {
  server = await serve(join(build, 'web'));
  base = `http://127.0.0.1:${server.address().port}/`;
  // Sound may start without a click; and no calls home, which a closed network would refuse.
  browser = await chromium.launch({ executablePath: chromiumPath, args: [
    '--autoplay-policy=no-user-gesture-required', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'] });
});
after(async () => {
  await browser?.close();
  server?.close();
});

// Errors the pages threw; each test ends by checking there were none.
const pageErrors = [];
async function closeContext(context) {
  await context.close();
  assert.deepEqual(pageErrors.splice(0), []);
}

async function openPage(context, query = '?test') {
  const page = await context.newPage();
  page.on('pageerror', (e) => pageErrors.push(e.message));
  await page.goto(base + query);
  await page.waitForSelector('body[data-ready=yes]');
  return page;
}

// Puts a file into the page's file input and waits for the status line to say what happened.
async function load(page, file) {
  await page.setInputFiles('#file', file);
  await page.waitForFunction(() => !document.getElementById('status').textContent.startsWith('Loading '));
  return page.textContent('#status');
}

// The RGB pixels of a PNG as vexo-run writes it (8-bit RGB, any filter).
function readPng(path) {
  const data = readFileSync(path);
  let width = 0, height = 0;
  const packed = [];
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at), type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.deepEqual([...body.subarray(8, 13)], [8, 2, 0, 0, 0], '8-bit RGB, not interlaced');
    }
    if (type === 'IDAT') packed.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(packed));
  const stride = width * 3, rgb = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= 3 ? rgb[y * stride + x - 3] : 0, b = y ? rgb[(y - 1) * stride + x] : 0;
      const c = x >= 3 && y ? rgb[(y - 1) * stride + x - 3] : 0, p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a
                  : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const predictor = [0, a, b, (a + b) >> 1, paeth][filter];
      rgb[y * stride + x] = (line[x] + predictor) & 0xFF;
    }
  }
  return { width, height, rgb };
}

async function canvasPixels(page) {
  const { width, height, rgba } = await page.evaluate(() => window.vexo.canvas());
  return { width, height, rgba: Buffer.from(rgba, 'base64') };
}

// The cartridges whose pictures are compared: 320 x 224, the 240-line mode, the 32-cell mode.
const pictureCases = [
  { rom: demo, status: 'Loaded demo.bin (USA, 60 Hz)', size: [320, 224] },
  { rom: join(build, 'testroms/lines240.bin'), status: 'Loaded lines240.bin (Europe, 50 Hz)', size: [320, 240] },
  { rom: join(build, 'testroms/cells32.bin'), status: 'Loaded cells32.bin (Europe, 50 Hz)', size: [256, 224] },
];

test('after 300 frames the canvas holds the picture vexo-run draws, pixel for pixel', async () => {
  const context = await browser.newContext({ viewport: { width: 1000, height: 760 } });
  const page = await openPage(context);
  for (const { rom, status, size } of pictureCases) {
    assert.equal(await load(page, rom), status);
    await page.evaluate(() => window.vexo.step(300));
    if (rom === demo) await page.screenshot({ path: join(out, 'page-demo.png') });

    const png = join(out, 'vexo-run-300.png');
    execFileSync(vexoRun, ['--quiet', '--frames', '300', '--screenshot', png, rom]);
    const expected = readPng(png);
    const shown = await canvasPixels(page);
    assert.deepEqual([shown.width, shown.height], size);
    assert.deepEqual([expected.width, expected.height], size);
    let differing = 0, first = -1;
    for (let i = 0; i < expected.width * expected.height; i++) {
      const same = [0, 1, 2].every((k) => shown.rgba[i * 4 + k] === expected.rgb[i * 3 + k]) && shown.rgba[i * 4 + 3] === 255;
      if (!same && differing++ === 0) first = i;
    }
    assert.equal(differing, 0, `${rom}: ${differing} pixels differ, the first at x ${first % expected.width}, y ${Math.floor(first / expected.width)}`);
  }
  await closeContext(context);
});

test('the keys and a gamepad move the ship, and a zipped cartridge plays as the plain one', async () => {
  const context = await browser.newContext();
  const page = await openPage(context);
  const lastPicture = async (file, key) => {
    await load(page, file);
    if (key) await page.keyboard.down(key);
    const hashes = await page.evaluate(() => window.vexo.step(90));
    if (key) await page.keyboard.up(key);
    return hashes.at(-1);
  };
  const still = await lastPicture(demo);
  const right = await lastPicture(demo, 'ArrowRight');
  const left = await lastPicture(demo, 'ArrowLeft');
  assert.equal(new Set([still, right, left]).size, 3, 'right, left and no key give three pictures');
  assert.equal(await lastPicture(demo), still, 'the same run again gives the same picture');
  const zipped = { name: 'demo.zip', mimeType: 'application/zip',
                   buffer: Buffer.from(zipSync({ 'demo.bin': readFileSync(demo) })) };
  assert.equal(await lastPicture(zipped), still);
  await closeContext(context);

  // A gamepad in the standard mapping holding the d-pad's right (button 15) steers as the key does.
  const padContext = await browser.newContext();
  await padContext.addInitScript(() => {
    const buttons = Array.from({ length: 17 }, (_, i) => ({ pressed: i === 15, value: i === 15 ? 1 : 0 }));
    navigator.getGamepads = () => [{ index: 0, mapping: 'standard', connected: true, buttons, axes: [0, 0, 0, 0] }];
  });
  const padPage = await openPage(padContext);
  await load(padPage, demo);
  assert.equal((await padPage.evaluate(() => window.vexo.step(90))).at(-1), right);
  await closeContext(padContext);
});

test('a state saved and loaded gives the same next 100 frames', async () => {
  const context = await browser.newContext();
  const page = await openPage(context);
  // Through the button, as a player would; Return is then Start, not the button again.
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#load')]);
  await chooser.setFiles(demo);
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Loaded'));
  let choosers = 0;
  page.on('filechooser', () => choosers++);
  await page.keyboard.press('Enter');
  await page.evaluate(() => window.vexo.step(120));
  await page.keyboard.press('Shift+Digit3');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'State 3 saved');
  await page.keyboard.down('ArrowUp');
  const afterSave = await page.evaluate(() => window.vexo.step(100));
  await page.keyboard.up('ArrowUp');
  await page.keyboard.press('Digit3');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'State 3 loaded');
  await page.keyboard.down('ArrowUp');
  const afterLoad = await page.evaluate(() => window.vexo.step(100));
  await page.keyboard.up('ArrowUp');
  assert.ok(new Set(afterSave).size > 50, 'the frames after the save differ from each other');
  assert.deepEqual(afterLoad, afterSave);
  await page.keyboard.press('Digit5');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'No state in slot 5');
  assert.equal(choosers, 0, 'Return opened the file chooser');
  await closeContext(context);
});

test('cartridge RAM outlives a reload of the page', async () => {
  const context = await browser.newContext();
  const page = await openPage(context);
  const starts = async () => {
    await load(page, sramCount);
    await page.evaluate(() => window.vexo.step(5));
    await page.evaluate(() => window.vexo.settled());
    return (await page.evaluate(() => window.vexo.cartRam()))[1];
  };
  assert.equal(await starts(), 1);
  await page.reload();
  await page.waitForSelector('body[data-ready=yes]');
  assert.equal(await starts(), 2, 'the second start counts on from the kept RAM');
  await closeContext(context);
});

test('files that are no cartridge are refused with a message', async () => {
  const context = await browser.newContext();
  const page = await openPage(context);
  const file = (name, text) => ({ name, mimeType: 'application/octet-stream', buffer: Buffer.from(text) });
  await load(page, demo);
  // Refused before the running game is touched: it plays on.
  const cases = [
    [file('notes.txt', 'Shopping: bread, milk, a Mega Drive.\n'), 'Not a cartridge: notes.txt (no SEGA header)'],
    [file('empty.bin', ''), 'Not a cartridge: empty.bin (an empty file)'],
    [file('broken.zip', 'PK\x03\x04 and then nothing an archive needs'), 'Not a cartridge: broken.zip (a damaged zip)'],
    [{ name: 'empty.zip', mimeType: 'application/zip', buffer: Buffer.from(zipSync({})) }, 'Not a cartridge: empty.zip (an empty zip)'],
    [{ name: 'notes.zip', mimeType: 'application/zip', buffer: Buffer.from(zipSync({ 'notes.txt': Buffer.from('hello') })) },
     'Not a cartridge: notes.zip (no SEGA header)'],
  ];
  for (const [input, message] of cases) assert.equal(await load(page, input), message);
  assert.ok(await page.isEnabled('#reset'));
  const frames = await page.evaluate(() => window.vexo.step(2));
  assert.notEqual(frames[0], frames[1], 'the demo still runs');
  // An interleaved dump is checked by the core, once it is de-interleaved: the game has gone.
  assert.equal(await load(page, file('notes.smd', 'x'.repeat(16384 + 512))), 'Not a cartridge: notes.smd (no SEGA header)');
  assert.ok(await page.isDisabled('#reset'), 'no game runs after the core refused a file');
  await closeContext(context);
});

test('without the test mode the page plays on its own, paced by the sound it plays', async () => {
  const context = await browser.newContext({ viewport: { width: 1000, height: 760 } });
  const page = await openPage(context, '');
  await load(page, demo);
  const picture = () => page.evaluate(() => {
    const c = document.getElementById('canvas');
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data.subarray(0, 320 * 4 * 224)).join();
  });
  const first = await picture();
  await page.waitForFunction(() => window.vexoProgress().played > 0);
  const progress = () => page.evaluate(() => window.vexoProgress());
  const a = await progress();
  await page.waitForFunction((p) => window.vexoProgress().played > p + 24000, a.played);
  const b = await progress();
  assert.notEqual(await picture(), first, 'the picture moves');
  // Each frame's samples went to the sound card, which is kept less than 200 ms behind.
  const rate = await page.evaluate(() => new AudioContext().sampleRate);
  const expected = (b.frames - a.frames) * rate / 60;
  assert.ok(Math.abs(b.sent - a.sent - expected) < expected * 0.01 + rate / 30,
            `${b.sent - a.sent} sample frames sent for ${b.frames - a.frames} frames`);
  assert.ok(b.sent - b.played < rate * 0.2, `${b.sent - b.played} sample frames waiting`);
  await page.screenshot({ path: join(out, 'page-playing.png') });
  await closeContext(context);
});

test('benchmark: 3000 frames unpaced, beside the native vexo-run --bench', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, '?bench');
  const status = await load(page, demo);
  const web = Number(/at ([\d.]+) fps/.exec(status)?.[1]);
  assert.ok(web > 0, status);
  const native = /fps: ([\d.]+)/.exec(execFileSync(vexoRun, ['--quiet', '--bench', '--frames', '3000', demo]).toString())[1];
  console.log(`web page: ${web.toFixed(1)} fps, native vexo-run --bench: ${native} fps (demo.bin, 3000 frames)`);
  await closeContext(context);
});

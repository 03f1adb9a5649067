// The page: loads a cartridge the player picks, runs the core frame by frame, draws the picture
// on the canvas, plays the sound through an audio worklet and keeps cartridge RAM and save
// states in IndexedDB. With ?test in the address the frames are stepped by window.vexo (no clock
// and no sound), for the browser tests.
import { unzipSync } from './fflate.js';
import createVexoCore from './vexo_core.js';

const PAD = { up: 1 << 0, down: 1 << 1, left: 1 << 2, right: 1 << 3, b: 1 << 4, c: 1 << 5,
              a: 1 << 6, start: 1 << 7, z: 1 << 8, y: 1 << 9, x: 1 << 10, mode: 1 << 11 };
const KEYS = { ArrowUp: PAD.up, ArrowDown: PAD.down, ArrowLeft: PAD.left, ArrowRight: PAD.right,
               KeyZ: PAD.a, KeyX: PAD.b, KeyC: PAD.c, Enter: PAD.start,
               KeyA: PAD.x, KeyS: PAD.y, KeyD: PAD.z };
// The standard gamepad mapping's buttons: bottom, right, left, top face buttons, shoulders,
// select, start, then the d-pad.
const GAMEPAD = [[0, PAD.b], [1, PAD.c], [2, PAD.a], [3, PAD.y], [4, PAD.x], [5, PAD.z],
                 [8, PAD.mode], [9, PAD.start], [12, PAD.up], [13, PAD.down], [14, PAD.left],
                 [15, PAD.right]];
const REGIONS = ['Japan', 'USA', 'Europe'];
const TEST_RATE = 44100;

const query = new URLSearchParams(location.search);
const testMode = query.has('test');
const benchMode = query.has('bench');  // each cartridge loaded runs 3000 frames unpaced first
const $ = (id) => document.getElementById(id);
const canvas = $('canvas');
const context2d = canvas.getContext('2d');
const status = (text) => { $('status').textContent = text; };

const core = await createVexoCore();

// ---- storage ------------------------------------------------------------------------------

const database = new Promise((resolve, reject) => {
  const request = indexedDB.open('vexo', 1);
  request.onupgradeneeded = () => {
    request.result.createObjectStore('cartram');
    request.result.createObjectStore('states');
  };
  request.onsuccess = () => resolve(request.result);
  request.onerror = () => reject(request.error);
});

async function stored(store, key, value) {
  const db = await database;
  return new Promise((resolve, reject) => {
    const tx = db.transaction(store, value === undefined ? 'readonly' : 'readwrite');
    const request = value === undefined ? tx.objectStore(store).get(key) : tx.objectStore(store).put(value, key);
    tx.oncomplete = () => resolve(request.result);
    tx.onerror = () => reject(tx.error);
  });
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
  return ((c ^ 0xFFFFFFFF) >>> 0).toString(16).padStart(8, '0');
}

// ---- the cartridge ------------------------------------------------------------------------

let game = null;          // { crc, name, pal } while a cartridge runs
let ramWrite = null;      // the cartridge-RAM write in flight, if any
let ramDirty = false;

function cartRam() {
  const size = core._vexo_web_cart_ram_size();
  return size ? core.HEAPU8.subarray(core._vexo_web_cart_ram(), core._vexo_web_cart_ram() + size) : null;
}

// Writes cartridge RAM under the cartridge's CRC; changes made while a write is in flight are
// written by one more write after it.
function saveCartRam() {
  if (!game) return Promise.resolve();
  if (ramWrite) {
    ramDirty = true;
    return ramWrite;
  }
  const crc = game.crc;
  ramWrite = stored('cartram', crc, cartRam().slice()).finally(() => {
    ramWrite = null;
    if (ramDirty && game && game.crc === crc) {
      ramDirty = false;
      return saveCartRam();
    }
  });
  return ramWrite;
}

// The cartridge dump inside a file: a zip's first member, or the file itself.
function cartridgeBytes(bytes) {
  if (bytes.length < 2 || bytes[0] !== 0x50 || bytes[1] !== 0x4B) return bytes;
  const members = Object.values(unzipSync(bytes, { filter: (f) => !f.name.endsWith('/') }));
  if (!members.length) throw new Error('an empty zip');
  return members[0];
}

// Why a plain dump is no cartridge, or null: empty, or a header without the "SEGA" the console
// checks for (at 0x100, after any blanks). Such a file is refused before the running game is
// stopped; an interleaved dump is left to the core, which checks the same after de-interleaving.
function plainDumpFault(bytes) {
  if (bytes.length === 0) return 'an empty file';
  if (bytes.length % 16384 === 512) return null;
  const system = String.fromCharCode(...bytes.subarray(0x100, 0x110)).replace(/^ +/, '');
  return system.startsWith('SEGA') ? null : 'no SEGA header';
}

async function loadCartridge(file) {
  status(`Loading ${file.name}…`);
  let bytes;
  try {
    bytes = cartridgeBytes(new Uint8Array(await file.arrayBuffer()));
  } catch (e) {
    status(`Not a cartridge: ${file.name} (${e.message === 'an empty zip' ? e.message : 'a damaged zip'})`);
    return false;
  }
  const fault = plainDumpFault(bytes);
  if (fault) {
    status(`Not a cartridge: ${file.name} (${fault})`);
    return false;
  }
  const rate = testMode ? TEST_RATE : await audio.start();
  if (game) await stopGame();
  const pointer = core._malloc(bytes.length);
  core.HEAPU8.set(bytes, pointer);
  const rc = core._vexo_web_start(pointer, bytes.length, rate, Number($('region').value));
  core._free(pointer);
  if (rc !== 0) {
    status(rc === 3 ? `Not enough memory for ${file.name}`
         : `Not a cartridge: ${file.name}${rc === 4 ? ' (no SEGA header)' : ''}`);
    return false;
  }
  const crc = crc32(bytes);
  const kept = await stored('cartram', crc);
  const ram = cartRam();
  if (ram && kept && kept.length === ram.length) ram.set(kept);
  const version = core._vexo_web_hw_version();
  const pal = core._vexo_web_pal() !== 0;
  const region = version & 0x80 ? (pal ? 'Europe' : 'USA') : 'Japan';
  const title = core.UTF8ToString(core._vexo_web_title()) || file.name;
  game = { crc, name: title, pal };
  $('reset').disabled = false;
  status(`Loaded ${title} (${region}, ${pal ? 50 : 60} Hz)`);
  if (benchMode) {
    const fps = benchmark(3000);
    status(`Benchmark: ${title}, 3000 frames at ${fps.toFixed(1)} fps`);
    console.log(`fps: ${fps.toFixed(1)}`);
  }
  draw();
  pacer.restart();
  return true;
}

async function stopGame() {
  await saveCartRam();
  core._vexo_web_stop();
  game = null;
  $('reset').disabled = true;
}

// ---- frames -------------------------------------------------------------------------------

const heldKeys = new Set();
let keyPad = 0;

function pads() {
  const result = [keyPad, 0];
  for (const gamepad of navigator.getGamepads ? navigator.getGamepads() : []) {
    if (!gamepad || gamepad.index > 1 || gamepad.mapping !== 'standard') continue;
    let bits = 0;
    for (const [button, bit] of GAMEPAD) if (gamepad.buttons[button]?.pressed) bits |= bit;
    const [x, y] = gamepad.axes;
    if (x < -0.5) bits |= PAD.left;
    if (x > 0.5) bits |= PAD.right;
    if (y < -0.5) bits |= PAD.up;
    if (y > 0.5) bits |= PAD.down;
    result[gamepad.index] |= bits;
  }
  return result;
}

// Runs one frame; returns its sample frames (interleaved stereo at vexo_web_sound()).
function runFrame(render, pad1, pad2) {
  const n = core._vexo_web_frame(pad1, pad2, render ? 1 : 0);
  if (core._vexo_web_cart_ram_changed()) saveCartRam();
  return n;
}

// Frames per second over n frames unpaced, each drawn and with sound, as when playing.
function benchmark(n) {
  const begin = performance.now();
  for (let i = 0; i < n; i++) runFrame(true, 0, 0);
  return n / ((performance.now() - begin) / 1000);
}

function draw() {
  const w = core._vexo_web_width(), h = core._vexo_web_height();
  if (canvas.width !== w || canvas.height !== h) {
    canvas.width = w;
    canvas.height = h;
    fitCanvas();
  }
  const pixels = new Uint8ClampedArray(core.HEAPU8.buffer, core._vexo_web_picture(), w * h * 4);
  context2d.putImageData(new ImageData(pixels, w, h), 0, 0);
}

// Sound: one worklet fed frame by frame, the AudioContext created on the first load (a click or
// a drop, which lets the page play sound).
const audio = {
  context: null,
  node: null,
  sent: 0,        // sample frames posted
  played: 0,      // sample frames the worklet reported played
  async start() {
    if (!this.context) {
      this.context = new AudioContext({ latencyHint: 'interactive' });
      await this.context.audioWorklet.addModule('audio.js');
      this.node = new AudioWorkletNode(this.context, 'vexo-output', { outputChannelCount: [2] });
      this.node.port.onmessage = (e) => { this.played = e.data; };
      this.node.connect(this.context.destination);
    }
    await this.context.resume();
    return this.context.sampleRate;
  },
  running() { return this.context?.state === 'running'; },
  queued() { return this.sent - this.played; },
  // A suspended context plays nothing, so nothing is queued for it to play late.
  push(frames) {
    if (!this.running()) return;
    const samples = new Int16Array(core.HEAPU8.buffer, core._vexo_web_sound(), frames * 2);
    const chunk = new Float32Array(frames * 2);
    for (let i = 0; i < chunk.length; i++) chunk[i] = samples[i] / 32768;
    this.node.port.postMessage(chunk, [chunk.buffer]);
    this.sent += frames;
  },
  clear() {
    if (!this.node) return;
    this.node.port.postMessage('clear');
    this.sent = this.played;
  },
};

// Pacing: with sound, frames are run while fewer than about 60 ms of samples wait in the
// worklet, so the audio clock sets the speed (50 or 60 frames a second, as the cartridge's
// console runs); without a running audio context the page's own clock does. Only the last frame
// of a catch-up is drawn, and a long stall (the tab in the background) is not caught up on.
const pacer = {
  paused: false,
  start: 0,
  frames: 0,
  restart() {
    this.start = performance.now();
    this.frames = 0;
    audio.clear();
  },
  due() {
    if (audio.running()) {
      const ahead = audio.context.sampleRate * 0.06 - audio.queued();
      const perFrame = audio.context.sampleRate / (game.pal ? 50 : 60);
      return Math.max(0, Math.ceil(ahead / perFrame));
    }
    const elapsed = (performance.now() - this.start) / 1000;
    return Math.floor(elapsed * (game.pal ? 50 : 60)) - this.frames;
  },
  tick() {
    requestAnimationFrame(() => this.tick());
    if (!game || this.paused || testMode) return;
    let due = this.due();
    if (due > 6) {
      this.restart();
      due = 1;
    }
    const [pad1, pad2] = pads();
    for (let i = 0; i < due; i++) {
      audio.push(runFrame(i === due - 1, pad1, pad2));
      this.frames++;
    }
    if (due > 0) draw();
  },
};

// ---- saving and loading states ----------------------------------------------------------

async function saveState(slot) {
  const size = core._vexo_web_state_save();
  if (!size) return status(`State ${slot} could not be saved`);
  const bytes = core.HEAPU8.slice(core._vexo_web_state_buffer(0), core._vexo_web_state_buffer(0) + size);
  await stored('states', `${game.crc}/${slot}`, bytes);
  status(`State ${slot} saved`);
}

async function loadState(slot) {
  const crc = game.crc;
  const bytes = await stored('states', `${crc}/${slot}`);
  if (!game || game.crc !== crc) return;
  if (!bytes) return status(`No state in slot ${slot}`);
  const buffer = core._vexo_web_state_buffer(bytes.length);
  if (!buffer) return status(`State ${slot} is too large to be a save state`);
  core.HEAPU8.set(bytes, buffer);
  const why = core._vexo_web_state_why(bytes.length);
  if (why) return status(`State ${slot} not loaded: ${core.UTF8ToString(why)}`);
  const rc = core._vexo_web_state_load(bytes.length);
  draw();
  status(rc === 0 ? `State ${slot} loaded` : `State ${slot} failed part-way; the console was reset`);
  pacer.restart();
}

// ---- the player's side --------------------------------------------------------------------

window.addEventListener('keydown', (e) => {
  if (e.target instanceof HTMLSelectElement) return;
  const slot = /^Digit([1-9])$/.exec(e.code);
  if (slot && game && !e.repeat) {
    e.preventDefault();
    (e.shiftKey ? saveState : loadState)(Number(slot[1]));
    return;
  }
  if (KEYS[e.code] === undefined) return;
  e.preventDefault();
  heldKeys.add(e.code);
  keyPad |= KEYS[e.code];
  if (audio.context && audio.context.state === 'suspended' && !document.hidden) audio.context.resume();
});
window.addEventListener('keyup', (e) => {
  if (!heldKeys.delete(e.code)) return;
  keyPad = 0;
  for (const code of heldKeys) keyPad |= KEYS[code];
});
window.addEventListener('blur', () => {
  heldKeys.clear();
  keyPad = 0;
});

document.addEventListener('visibilitychange', () => {
  pacer.paused = document.hidden;
  if (document.hidden) {
    saveCartRam();
    audio.context?.suspend();
  } else {
    audio.context?.resume();
    pacer.restart();
  }
});

// The controls give the focus back once used, so that Return and the arrows reach the game
// rather than press the button again or change a choice.
$('load').addEventListener('click', () => {
  $('load').blur();
  $('file').click();
});
$('file').addEventListener('change', async () => {
  const file = $('file').files[0];
  $('file').value = '';
  if (file) await loadCartridge(file);
});
$('reset').addEventListener('click', () => {
  $('reset').blur();
  if (!game) return;
  core._vexo_web_set_region(Number($('region').value));
  core._vexo_web_reset();
  pacer.restart();
  status(`${game.name} reset`);
});

const screen = $('screen');
screen.addEventListener('dragover', (e) => {
  e.preventDefault();
  screen.classList.add('dropping');
});
screen.addEventListener('dragleave', () => screen.classList.remove('dropping'));
screen.addEventListener('drop', (e) => {
  e.preventDefault();
  screen.classList.remove('dropping');
  const file = e.dataTransfer.files[0];
  if (file) loadCartridge(file);
});

// Whole steps: the largest whole multiple that fits; fit: as large as fits, pixels kept square.
function fitCanvas() {
  const mode = $('scale').value;
  const room = Math.min(screen.clientWidth / canvas.width, screen.clientHeight / canvas.height);
  const scale = mode === 'fit' ? room : mode === 'whole' ? Math.max(1, Math.floor(room)) : Number(mode);
  canvas.style.width = `${canvas.width * scale}px`;
  canvas.style.height = `${canvas.height * scale}px`;
}
$('scale').addEventListener('change', () => {
  fitCanvas();
  $('scale').blur();
});
$('region').addEventListener('change', () => $('region').blur());
window.addEventListener('resize', fitCanvas);
fitCanvas();
pacer.tick();

// ---- what the tests drive ---------------------------------------------------------------

if (testMode) {
  // FNV-1a over the drawn picture, for comparing runs frame by frame.
  const pictureHash = () => {
    const w = core._vexo_web_width(), h = core._vexo_web_height();
    const pixels = new Uint32Array(core.HEAPU8.buffer, core._vexo_web_picture(), w * h);
    let hash = 0x811C9DC5;
    for (let i = 0; i < pixels.length; i++) hash = Math.imul(hash ^ pixels[i], 0x01000193);
    return (hash >>> 0).toString(16);
  };
  window.vexo = {
    // n frames with the keys held now; the hash of every frame's picture.
    step(n) {
      const hashes = [];
      for (let i = 0; i < n; i++) {
        runFrame(true, ...pads());
        hashes.push(pictureHash());
      }
      draw();
      return hashes;
    },
    // The canvas as the player sees it: width, height and RGBA bytes in base64.
    canvas() {
      const { data } = context2d.getImageData(0, 0, canvas.width, canvas.height);
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
      return { width: canvas.width, height: canvas.height, rgba: btoa(text) };
    },
    cartRam: () => Array.from(cartRam() ?? []),
    // Resolves when the cartridge-RAM writes asked for so far are done.
    settled: async () => { while (ramWrite) await ramWrite; },
  };
}
// How far the page has got, for anyone curious (and the tests): frames run, sample frames sent
// to the sound card and played by it.
window.vexoProgress = () => ({ frames: pacer.frames, sent: audio.sent, played: audio.played });
document.body.dataset.ready = 'yes';

// The page around the program, appended to wirescape.js after the module's factory
// (createWirescape). It takes the command line from the address, starts a new instance of the
// program for every run, shows its pictures on the canvas as large as fits, 4:3, centred on
// black, hands it the keys, sounds its bell, shows what it writes, and says when it has ended.
//
// For tests and embedding, window.wirescape holds the run's status (null while it runs), all
// it wrote to standard output and error (text), the number of pictures shown (pictures), and
// picture(): the last picture shown as a PNG data URL, as --snapshot would write it.
(function () {
  'use strict';

  // What display_stretch.h makes of every picture: the 4:3 monitor's 640 x 480.
  const snapshotWidth = 640;
  const snapshotHeight = 480;
  // The text screen the console stands for.
  const textColumns = 80;
  const textRows = 25;
  // Key events held for the program between two of its looks; the PC's own buffer takes 15.
  const heldKeysLimit = 64;
  // The PC speaker's bell, its timer's 1193180 Hz divided by 1331, kept short.
  const bellHertz = 1193180 / 1331;
  const bellSeconds = 0.15;
  const pointerStillMilliseconds = 2500;

  const stage = document.getElementById('stage');
  const screen = document.getElementById('screen');
  const consoleText = document.getElementById('console');
  const ending = document.getElementById('ending');
  const endingText = document.getElementById('ending-text');
  const again = document.getElementById('again');
  const fullScreen = document.getElementById('full-screen');

  // The value of args, decoded as the browser decodes a query (a + is a blank), split at blanks.
  const commandLine = (new URLSearchParams(location.search).get('args') || '')
    .split(' ')
    .filter((argument) => argument !== '');

  // Compiled once, instantiated for every run.
  const compiled = WebAssembly.compileStreaming(fetch('wirescape.wasm')).catch(() =>
    fetch('wirescape.wasm')
      .then((response) => response.arrayBuffer())
      .then((bytes) => WebAssembly.compile(bytes))
  );

  const exposed = { status: null, text: '', pictures: 0, picture: pictureUrl };
  window.wirescape = exposed;

  // The picture at its own size (640 x 480, 350 or 200), and sharp scaling's whole-factor step.
  const source = document.createElement('canvas');
  const sourceContext = source.getContext('2d');
  const sharp = document.createElement('canvas');
  const sharpContext = sharp.getContext('2d');
  const screenContext = screen.getContext('2d', { alpha: false });

  let instance = null;
  let scale = 'nearest';
  let graphics = false;
  let image = null;
  let keptPicture = null;
  let frameTime = 0;
  let keys = [];
  let keyWaiter = null;
  let audio = null;
  let characterWidth = 0;

  // The picture, as large as fits the stage in device pixels, in the middle of it.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.round(stage.clientWidth * ratio);
    const height = Math.round(stage.clientHeight * ratio);
    let areaWidth = width;
    let areaHeight = height;
    if (width * 3 >= height * 4) {
      areaWidth = Math.min(width, Math.round((height * 4) / 3));
    } else {
      areaHeight = Math.min(height, Math.round((width * 3) / 4));
    }
    const left = Math.floor((width - areaWidth) / 2) / ratio;
    const top = Math.floor((height - areaHeight) / 2) / ratio;
    if (screen.width !== areaWidth || screen.height !== areaHeight) {
      screen.width = areaWidth;
      screen.height = areaHeight;
    }
    for (const element of [screen, consoleText]) {
      element.style.left = left + 'px';
      element.style.top = top + 'px';
      element.style.width = areaWidth / ratio + 'px';
      element.style.height = areaHeight / ratio + 'px';
    }
    // The console fills the area as the PC's 80 x 25 text screen did.
    const fontPixels = areaWidth / ratio / textColumns / characterAdvance();
    consoleText.style.fontSize = fontPixels + 'px';
    consoleText.style.lineHeight = areaHeight / ratio / textRows + 'px';
    present();
  }

  // A character's width in the console's font, in font sizes.
  function characterAdvance() {
    if (characterWidth === 0) {
      const measure = document.createElement('canvas').getContext('2d');
      measure.font = '100px ' + getComputedStyle(consoleText).fontFamily;
      characterWidth = measure.measureText('0'.repeat(textColumns)).width / textColumns / 100;
    }
    return characterWidth || 0.6;
  }

  // The picture onto the screen, scaled as --scale says: where it changed (changed lists
  // rectangles of picture pixels), or all of it. Nearest only ever enlarges: shrinking by it
  // would drop whole rows or columns, and with them the wireframe's lines.
  function present(changed = null) {
    if (!graphics) {
      screenContext.fillStyle = '#000';
      screenContext.fillRect(0, 0, screen.width, screen.height);
      return;
    }
    const width = screen.width;
    const height = screen.height;
    let shown = source;
    if (scale === 'sharp') {
      const across = Math.max(1, Math.floor(width / source.width));
      const down = Math.max(1, Math.floor(height / source.height));
      const whole = source.width * across === width && source.height * down === height;
      if (!whole && (across > 1 || down > 1)) {
        const resized =
          sharp.width !== source.width * across || sharp.height !== source.height * down;
        if (resized) {
          sharp.width = source.width * across;
          sharp.height = source.height * down;
        }
        // Enlarged by whole factors, each picture pixel is a block of its own.
        sharpContext.imageSmoothingEnabled = false;
        const enlarged = resized || !changed ? [[0, 0, source.width, source.height]] : changed;
        for (const [x, y, w, h] of enlarged) {
          sharpContext.drawImage(source, x, y, w, h, x * across, y * down, w * across, h * down);
        }
        shown = sharp;
      }
      screenContext.imageSmoothingEnabled = !whole;
    } else {
      const enlarging = width >= source.width && height >= source.height;
      screenContext.imageSmoothingEnabled = !(scale === 'nearest' && enlarging);
    }
    screenContext.save();
    // Unsmoothed, each screen pixel shows one picture pixel, and the picture drawn through a
    // clip to the screen pixels under what changed gives them exactly what a whole draw would,
    // at the cost of the clip's area alone. A smoothed draw through a clip reads other
    // neighbours at its edges than a whole one, so a smoothed picture is drawn whole.
    if (changed && !screenContext.imageSmoothingEnabled) {
      const across = width / source.width;
      const down = height / source.height;
      const marginX = Math.ceil(across) + 1;
      const marginY = Math.ceil(down) + 1;
      screenContext.beginPath();
      for (const [x, y, w, h] of changed) {
        const left = Math.max(0, Math.floor(x * across) - marginX);
        const top = Math.max(0, Math.floor(y * down) - marginY);
        const right = Math.min(width, Math.ceil((x + w) * across) + marginX);
        const bottom = Math.min(height, Math.ceil((y + h) * down) + marginY);
        screenContext.rect(left, top, right - left, bottom - top);
      }
      screenContext.clip();
    }
    screenContext.drawImage(shown, 0, 0, width, height);
    screenContext.restore();
  }

  function showConsole() {
    consoleText.hidden = graphics;
  }

  function write(descriptor, text) {
    exposed.text += text;
    // The bell is sounded, not shown.
    consoleText.textContent += text.replaceAll('\u0007', '');
  }

  function beep() {
    // The browser lets a page sound only once its user has done something on it.
    if (!audio || audio.state !== 'running') {
      return;
    }
    const now = audio.currentTime;
    const tone = audio.createOscillator();
    tone.type = 'square';
    tone.frequency.value = bellHertz;
    const level = audio.createGain();
    level.gain.setValueAtTime(0.08, now);
    level.gain.linearRampToValueAtTime(0, now + bellSeconds);
    tone.connect(level).connect(audio.destination);
    tone.start(now);
    tone.stop(now + bellSeconds);
  }

  function noteInteraction() {
    if (!audio && window.AudioContext) {
      audio = new AudioContext();
    } else if (audio && audio.state === 'suspended') {
      audio.resume();
    }
  }

  // The modifier states, as dom_keys.h numbers them.
  function modifierBits(event) {
    return (
      (event.shiftKey ? 1 : 0) |
      (event.ctrlKey ? 2 : 0) |
      (event.altKey ? 4 : 0) |
      (event.getModifierState('CapsLock') ? 8 : 0) |
      (event.getModifierState('NumLock') ? 16 : 0) |
      (event.getModifierState('AltGraph') ? 32 : 0)
    );
  }

  // Every key belongs to the program while it runs; the browser keeps only the shortcuts that a
  // page cannot have. Once the run has ended the keys are the browser's again.
  document.addEventListener('keydown', (event) => {
    noteInteraction();
    if (!instance || exposed.status !== null) {
      return;
    }
    event.preventDefault();
    if (keys.length < heldKeysLimit) {
      keys.push({ code: event.code, key: event.key, modifiers: modifierBits(event) });
    }
    if (keyWaiter) {
      const waiter = keyWaiter;
      keyWaiter = null;
      waiter();
    }
  });
  document.addEventListener('pointerdown', noteInteraction);

  // What the program's instance calls (library_page.js).
  const page = {
    write,
    beep,
    open(scaleMode) {
      scale = scaleMode;
    },
    enterGraphics(width, height) {
      graphics = true;
      source.width = width;
      source.height = height;
      image = null;
      showConsole();
    },
    leaveGraphics() {
      graphics = false;
      showConsole();
      present();
    },
    show(buffer, offset, width, height, changed) {
      if (!image || image.data.buffer !== buffer || image.data.byteOffset !== offset) {
        image = new ImageData(new Uint8ClampedArray(buffer, offset, width * height * 4), width);
      }
      for (const [x, y, w, h] of changed) {
        sourceContext.putImageData(image, 0, 0, x, y, w, h);
      }
      exposed.pictures += 1;
      if (exposed.pictures === 1) {
        performance.mark('wirescape-first-picture');
      }
      if (changed.length > 0) {
        present(changed);
      }
    },
    takeKey() {
      return keys.shift();
    },
    waitForFrame(notBefore, done) {
      let request = 0;
      const finish = (came) => {
        cancelAnimationFrame(request);
        document.removeEventListener('visibilitychange', hidden);
        done(came);
      };
      // A hidden page has no animation frames; the program's timer takes over.
      const hidden = () => {
        if (document.hidden) {
          finish(false);
        }
      };
      const frame = (time) => {
        if (time < notBefore) {
          request = requestAnimationFrame(frame);
          return;
        }
        frameTime = time;
        finish(true);
      };
      document.addEventListener('visibilitychange', hidden);
      request = requestAnimationFrame(frame);
    },
    frameTime() {
      return frameTime;
    },
    waitForKey(done) {
      if (keys.length > 0) {
        done();
      } else {
        keyWaiter = done;
      }
    },
    keepPicture(rgb) {
      keptPicture = rgb;
    },
  };

  // The last picture shown, as --snapshot writes it: while the program runs, from its
  // instance; once it has ended, the copy it left.
  function pictureUrl() {
    let rgb = keptPicture;
    if (exposed.status === null && instance && instance.calledRun) {
      const at = instance._wirescape_picture();
      rgb = at ? instance.HEAPU8.subarray(at, at + snapshotWidth * snapshotHeight * 3) : null;
    }
    if (!rgb) {
      return null;
    }
    const canvas = document.createElement('canvas');
    canvas.width = snapshotWidth;
    canvas.height = snapshotHeight;
    const context = canvas.getContext('2d');
    const pixels = context.createImageData(snapshotWidth, snapshotHeight);
    for (let from = 0, to = 0; from < rgb.length; from += 3, to += 4) {
      pixels.data[to] = rgb[from];
      pixels.data[to + 1] = rgb[from + 1];
      pixels.data[to + 2] = rgb[from + 2];
      pixels.data[to + 3] = 255;
    }
    context.putImageData(pixels, 0, 0);
    return canvas.toDataURL('image/png');
  }

  function ended(status, fault) {
    if (exposed.status !== null) {
      return;
    }
    if (fault) {
      write(2, 'wirescape: ' + fault + '\n');
    }
    graphics = false;
    showConsole();
    present();
    keyWaiter = null;
    keys = [];
    exposed.status = status;
    endingText.textContent = 'wirescape ended with status ' + status + '.';
    ending.hidden = false;
  }

  // Every run is a new instance, whose globals start clean as a new process's do.
  function run() {
    exposed.status = null;
    exposed.text = '';
    exposed.pictures = 0;
    keptPicture = null;
    keys = [];
    keyWaiter = null;
    graphics = false;
    consoleText.textContent = '';
    ending.hidden = true;
    showConsole();
    present();
    const module = {
      arguments: commandLine,
      page,
      instantiateWasm(imports, receive) {
        compiled
          .then((compiledModule) => WebAssembly.instantiate(compiledModule, imports))
          .then((created) => receive(created))
          .catch((error) => ended(1, 'cannot start: ' + error));
        return {};
      },
      // The way out: exit() with its status.
      onExit: (status) => ended(status),
      // Also called when main() gives the browser back the first time, with the program still
      // running; an uncaught fault comes here with status 1.
      quit(status, thrown) {
        if (!thrown || thrown.name !== 'ExitStatus') {
          ended(status, String(thrown));
        }
        throw thrown;
      },
      print: (text) => write(1, text + '\n'),
      printErr: (text) => console.warn(text),
    };
    instance = module;
    createWirescape(module);
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  fullScreen.addEventListener('click', () => {
    fullScreen.blur();
    toggleFullScreen();
  });
  stage.addEventListener('dblclick', toggleFullScreen);
  again.addEventListener('click', () => {
    again.blur();
    run();
  });

  // The button shows while the pointer moves, and leaves the picture alone when it is still.
  let stillTimer = 0;
  function pointerMoved() {
    document.body.classList.remove('still');
    clearTimeout(stillTimer);
    stillTimer = setTimeout(() => document.body.classList.add('still'), pointerStillMilliseconds);
  }
  document.addEventListener('pointermove', pointerMoved);
  pointerMoved();

  // A new size, a new ratio of device pixels (zoom, another screen) or full screen.
  function watchRatio() {
    matchMedia('(resolution: ' + window.devicePixelRatio + 'dppx)').addEventListener(
      'change',
      () => {
        layout();
        watchRatio();
      },
      { once: true }
    );
  }
  window.addEventListener('resize', layout);
  watchRatio();
  layout();
  run();
})();

// The page in a real headless Chromium, against the tool's own output for
// the same archives: its rows, the PCM it plays, the files it downloads and
// the ZIP it saves, hostile names, damage, and the requests it makes.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, test } = require('node:test');
const { site, makeArchives, runTool, listingLines, serveSite, launchBrowser, readStoredZip } = require('./support');

let folder;
let served;
let browser;
const outside = [];  // requests that went anywhere but the site
const dialogs = [];

before(async () => {
  folder = makeArchives();
  served = await serveSite();
  browser = await launchBrowser();
  await browser.context.route('**/*', (route) => {
    const url = route.request().url();
    const own = url.startsWith(served.origin + '/') || url.startsWith(`file://${site}/`);
    if (own || url.startsWith('blob:') || url.startsWith('data:')) {
      route.continue();
    } else {
      outside.push(url);
      route.abort();
    }
  });
});

after(async () => {
  await browser.context.close();
  served.server.close();
  fs.rmSync(browser.profile, { recursive: true, force: true });
  fs.rmSync(folder, { recursive: true, force: true });
});

async function openPage(url = served.origin + '/index.html') {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    dialog.dismiss();
  });
  page.errors = errors;
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]');
  return page;
}

async function load(page, ...names) {
  const before = Number(await page.evaluate(() => document.body.dataset.opened || 0));
  await page.setInputFiles('#open-files', names.map((n) => path.join(folder, n)));
  await page.waitForSelector(`body[data-opened="${before + 1}"]`);
}

const rowLines = (page) => page.evaluate(() => window.zarvokPage.rows().map((r) => r.line));
const shownNames = (page) => page.evaluate(() => window.zarvokPage.shown().map((r) => r.name));
const problemLines = (page) => page.evaluate(() => window.zarvokPage.problems.slice());

async function downloadOf(page, action) {
  const [download] = await Promise.all([page.waitForEvent('download'), action()]);
  const file = path.join(folder, `download-${Date.now()}-${Math.random()}`);
  await download.saveAs(file);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(file) };
}

function rowButton(page, name, kind) {
  return page.locator('#rows .row', { has: page.locator('.c-name', { hasText: name }) }).locator(`button.${kind}`);
}

describe('listing', () => {
  const archives = ['sample.iwd', 'deflated.iwd', 'hostile.iwd', 'cut.iwd', 'damaged.iwd',
    'zip64.iwd', 'reordered.iwd', 'overlap.iwd'];
  for (const archive of archives) {
    test(`the rows of ${archive} are the lines of zarvok -l --json, and its problems are shown`, async () => {
      const page = await openPage();
      await load(page, archive);
      const expected = listingLines(folder, archive);
      assert.deepEqual(await rowLines(page), expected.entries);
      // From its tail and directory, unless it has none to read.
      const whole = await page.evaluate(() => window.zarvokPage.rows().map((r) => r.archiveRef.readWhole));
      assert.ok(whole.every((w) => w === (archive === 'cut.iwd')), `read whole: ${whole}`);
      // The problems are the lines of an extraction: damage, and every entry passed over.
      const extraction = runTool(folder, ['-q', '-o', `lines-${archive}`, archive]);
      const said = extraction.stderr.split('\n').filter((l) => l !== '');
      assert.deepEqual((await problemLines(page)).slice().sort(), said.slice().sort());
      const shown = await page.textContent('#problem-lines').catch(() => '');
      for (const line of said) assert.ok(shown.includes(line), `not shown: ${line}`);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test('an archive is read a slice at a time, never whole', async () => {
    const page = await browser.context.newPage();
    await page.addInitScript(() => {
      const slice = Blob.prototype.slice;
      window.sliceSizes = [];
      Blob.prototype.slice = function (begin = 0, end = this.size) {
        window.sliceSizes.push(Math.min(end, this.size) - begin);
        return slice.call(this, begin, end);
      };
    });
    await page.goto(served.origin + '/index.html');
    await page.waitForSelector('body[data-ready="true"]');
    await page.evaluate(() => { window.zarvokPage.chunkSize = 1 << 19; });
    await load(page, 'many.iwd');
    assert.deepEqual(await rowLines(page), listingLines(folder, 'many.iwd').entries);
    const size = fs.statSync(path.join(folder, 'many.iwd')).size;
    const largest = Math.max(...await page.evaluate(() => window.sliceSizes));
    assert.ok(size > 10 << 20 && largest <= 1 << 20, `${largest} of ${size} bytes read at once`);
    await page.close();
  });

  test('the cut and the damaged archive name their damage', async () => {
    const page = await openPage();
    await load(page, 'cut.iwd');
    await load(page, 'damaged.iwd');
    const text = await page.textContent('#problem-lines');
    assert.match(text, /cut\.iwd: no central directory; reading the local headers from the start/);
    assert.match(text, /cut\.iwd: sound\/voice\/chatter_stereo_22k\.wav: audio cut short: \d+ of \d+ bytes present; wrote those/);
    assert.match(text, /damaged\.iwd: sound\/music\/tone_mono_22k\.wav: compressed data are damaged/);
    await page.close();
  });

  test('the filter takes patterns by the tool\'s rules, and plain text anywhere, case ignored', async () => {
    const page = await openPage();
    await load(page, 'sample.iwd');
    for (const pattern of ['sound/music/*', '*stereo*', 'sound/?oice/*', 'sound/[mw]*', 'sound/[!m]*', '*.wav']) {
      await page.fill('#filter', pattern);
      const expected = listingLines(folder, 'sample.iwd', ['-i', pattern]).entries.map((l) => JSON.parse(l).name);
      assert.deepEqual(await shownNames(page), expected, pattern);
    }
    await page.fill('#filter', 'STEREO');
    assert.deepEqual(await shownNames(page), ['sound/music/tone_stereo_44k.wav', 'sound/voice/chatter_stereo_22k.wav']);
    assert.match(await page.textContent('#totals'), /^2 sound entries, 83,840 bytes .*0:00:03/);
    await page.close();
  });

  test('each column sorts both ways', async () => {
    const page = await openPage();
    await load(page, 'sample.iwd');
    const rows = (await rowLines(page)).map((l) => JSON.parse(l));
    for (const key of ['size', 'duration', 'rate', 'name']) {
      const order = rows.slice().sort((a, b) => (a[key] < b[key] ? -1 : a[key] > b[key] ? 1 : 0)).map((r) => r.name);
      await page.click(`.head button[data-sort="${key}"]`);
      assert.deepEqual(await shownNames(page), order, key);
      await page.click(`.head button[data-sort="${key}"]`);
      const down = await page.evaluate(() => window.zarvokPage.shown().map((r) => r.name));
      assert.deepEqual(down.map((n) => rows.find((r) => r.name === n)[key]),
        order.map((n) => rows.find((r) => r.name === n)[key]).reverse(), key);
    }
    await page.close();
  });
});

describe('taking', () => {
  let written;
  let pcm;
  before(() => {
    written = path.join(folder, 'written');
    pcm = path.join(folder, 'pcm');
    for (const archive of ['sample.iwd', 'deflated.iwd']) {
      runTool(folder, ['-q', '-o', path.join(written, archive), archive]);
      runTool(folder, ['-q', '--pcm', '-o', path.join(pcm, archive), archive]);
    }
  });

  for (const archive of ['sample.iwd', 'deflated.iwd']) {
    test(`a row of ${archive} downloads the tool's WAVE file, MS ADPCM or 16-bit PCM`, async () => {
      const page = await openPage();
      await load(page, archive);
      const name = 'sound/voice/chatter_stereo_22k.wav';
      const adpcm = await downloadOf(page, () => rowButton(page, name, 'take').click());
      assert.equal(adpcm.name, 'chatter_stereo_22k.wav');
      assert.ok(adpcm.bytes.equals(fs.readFileSync(path.join(written, archive, 'sound/voice/chatter_stereo_22k.wav'))));
      await page.check('#pcm');
      const decoded = await downloadOf(page, () => rowButton(page, name, 'take').click());
      assert.ok(decoded.bytes.equals(fs.readFileSync(path.join(pcm, archive, 'sound/voice/chatter_stereo_22k.wav'))));
      await page.close();
    });
  }

  test('what the page plays is the PCM of zarvok --pcm, sample for sample, both channels', async () => {
    const page = await openPage();
    await load(page, 'sample.iwd');
    for (const name of ['sound/music/tone_stereo_44k.wav', 'sound/music/tone_mono_22k.wav']) {
      await rowButton(page, name, 'play').click();
      await page.waitForFunction((n) => window.zarvokPage.playing && window.zarvokPage.playing.row.name === n, name);
      const played = await page.evaluate(() => {
        const buffer = window.zarvokPage.playing.buffer;
        const channels = [];
        for (let c = 0; c < buffer.numberOfChannels; ++c) {
          channels.push(Array.from(buffer.getChannelData(c), (v) => Math.round(v * 32768)));
        }
        return { channels, rate: buffer.sampleRate };
      });
      const file = fs.readFileSync(path.join(folder, 'pcm', 'sample.iwd', name.replace(/.$/, 'v')));
      const count = file.readUInt16LE(22);
      assert.equal(played.channels.length, count);
      assert.equal(played.rate, file.readUInt32LE(24));
      const frames = (file.length - 44) / (2 * count);
      for (let c = 0; c < count; ++c) {
        const expected = Array.from({ length: frames }, (_, f) => file.readInt16LE(44 + 2 * (f * count + c)));
        assert.deepEqual(played.channels[c], expected, `${name} channel ${c}`);
      }
    }
    // The waveform is drawn, and a click on it seeks.
    assert.ok(await page.isVisible('#waveform'));
    const box = await page.locator('#waveform').boundingBox();
    await page.mouse.click(box.x + box.width * 0.75, box.y + box.height / 2);
    const at = await page.evaluate(() => {
      const p = window.zarvokPage.playing;
      return (p.source ? p.context.currentTime - p.startedAt + p.offset : p.offset) / p.buffer.duration;
    });
    assert.ok(at >= 0.7 && at <= 1, `position ${at}`);
    await page.close();
  });

  test('the arrow keys move the selection and the space bar plays it', async () => {
    const page = await openPage();
    await load(page, 'sample.iwd');
    await page.click('#rows .row >> nth=0 >> .c-name');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press(' ');
    await page.waitForFunction(() => window.zarvokPage.playing);
    assert.equal(await page.evaluate(() => window.zarvokPage.playing.row.name), 'sound/music/tone_stereo_44k.wav');
    await page.close();
  });

  test('the shown rows are saved as one stored ZIP of the tool\'s files', async () => {
    const page = await openPage();
    await load(page, 'deflated.iwd');
    await page.check('#as-zip');
    await page.evaluate(() => { window.zarvokPage.zipToBlob = true; });
    await page.fill('#filter', '*stereo*');
    const saved = await downloadOf(page, () => page.click('#save-shown'));
    const entries = readStoredZip(saved.bytes);
    assert.deepEqual([...entries.keys()], ['sound/music/tone_stereo_44k.wav', 'sound/voice/chatter_stereo_22k.wav']);
    for (const [name, entry] of entries) {
      assert.equal(entry.method, 0);
      assert.ok(entry.data.equals(fs.readFileSync(path.join(written, 'deflated.iwd', name))), name);
    }
    // A second reader agrees: the CRC-32s and the layout are sound.
    fs.writeFileSync(path.join(folder, 'check.zip'), saved.bytes);
    const second = require('node:child_process').spawnSync('python3', ['-c',
      'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; print(len(z.namelist()))',
      path.join(folder, 'check.zip')], { encoding: 'utf8' });
    assert.equal(second.stdout.trim(), '2', second.stderr);
    // And the tool itself tests every entry's CRC-32 in it.
    const tested = runTool(folder, ['-t', 'check.zip']);
    assert.equal(tested.status, 0, tested.stderr);
    await page.close();
  });

  test('saved into a chosen folder, the files keep their entries\' folders', async () => {
    const page = await browser.context.newPage();
    // The browser's private file system stands in for the folder a user picks.
    await page.addInitScript(() => {
      window.showDirectoryPicker = async () => {
        const root = await navigator.storage.getDirectory();
        return root.getDirectoryHandle('picked', { create: true });
      };
    });
    await page.goto(served.origin + '/index.html');
    await page.waitForSelector('body[data-ready="true"]');
    await load(page, 'sample.iwd');
    await page.click('#save-shown');
    const readPicked = () => page.evaluate(async () => {
      const found = {};
      const walk = async (directory, prefix) => {
        for await (const [name, handle] of directory.entries()) {
          if (handle.kind === 'directory') await walk(handle, `${prefix}${name}/`);
          else found[prefix + name] = Array.from(new Uint8Array(await (await handle.getFile()).arrayBuffer()));
        }
      };
      const root = await navigator.storage.getDirectory();
      await walk(await root.getDirectoryHandle('picked', { create: true }), '');
      return found;
    });
    await page.waitForSelector('body[data-saved="1"]');
    const files = await readPicked();
    const names = Object.keys(files).sort();
    assert.deepEqual(names, listingLines(folder, 'sample.iwd').entries.map((l) => JSON.parse(l).name).sort());
    for (const name of names) {
      assert.ok(Buffer.from(files[name]).equals(fs.readFileSync(path.join(written, 'sample.iwd', name))), name);
    }
    await page.close();
  });

  test('a folder stands for the .iwd files directly in it, in name order', async () => {
    const main = path.join(folder, 'main');
    fs.mkdirSync(path.join(main, 'deeper'), { recursive: true });
    fs.copyFileSync(path.join(folder, 'sample.iwd'), path.join(main, 'b.IWD'));
    fs.copyFileSync(path.join(folder, 'deflated.iwd'), path.join(main, 'a.iwd'));
    fs.copyFileSync(path.join(folder, 'hostile.iwd'), path.join(main, 'deeper', 'c.iwd'));
    fs.writeFileSync(path.join(main, 'notes.txt'), 'not an archive');
    const page = await openPage();
    const before = Number(await page.evaluate(() => document.body.dataset.opened || 0));
    await page.setInputFiles('#open-folder', main);
    await page.waitForSelector(`body[data-opened="${before + 1}"]`);
    const archives = await page.evaluate(() => [...new Set(window.zarvokPage.rows().map((r) => r.archive))]);
    assert.deepEqual(archives, ['a.iwd', 'b.IWD']);
    const expected = runTool(folder, ['-l', '--json', 'main']).stdout.split('\n')
      .filter((l) => l !== '' && !l.includes('"kind":"total"')).map((l) => JSON.parse(l).name);
    assert.deepEqual(await page.evaluate(() => window.zarvokPage.rows().map((r) => r.name)), expected);
    await page.close();
  });

  test('the checked rows are saved, and nothing else', async () => {
    const page = await openPage();
    await load(page, 'sample.iwd');
    await page.check('#as-zip');
    await page.evaluate(() => { window.zarvokPage.zipToBlob = true; });
    for (const name of ['tone_mono_22k', 'shot_mono_44k']) {
      await page.locator('#rows .row', { hasText: name }).locator('input.check').check();
    }
    const saved = await downloadOf(page, () => page.click('#save-checked'));
    const entries = readStoredZip(saved.bytes);
    assert.deepEqual([...entries.keys()], ['sound/music/tone_mono_22k.wav', 'sound/weapons/rifle/shot_mono_44k.wav']);
    for (const [name, entry] of entries) {
      assert.ok(entry.data.equals(fs.readFileSync(path.join(written, 'sample.iwd', name))), name);
    }
    await page.close();
  });

  test('archives dropped on the page are opened', async () => {
    const page = await openPage();
    const bytes = fs.readFileSync(path.join(folder, 'deflated.iwd')).toString('base64');
    await page.evaluate((data) => {
      const file = new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], 'dropped.iwd');
      const transfer = new DataTransfer();
      transfer.items.add(file);
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, bytes);
    await page.waitForSelector('body[data-opened="1"]');
    fs.copyFileSync(path.join(folder, 'deflated.iwd'), path.join(folder, 'dropped.iwd'));
    assert.deepEqual(await rowLines(page), listingLines(folder, 'dropped.iwd').entries);
    await page.close();
  });

  test('a loose sound entry is converted as zarvok -c converts it', async () => {
    const page = await openPage();
    await page.setInputFiles('#open-files', path.join(folder, 'loose', 'shot.wav'));
    await page.waitForSelector('#loose-list button');
    const converted = await downloadOf(page, () => page.click('#loose-list button'));
    runTool(path.join(folder, 'loose'), ['-c', '-o', 'out', 'shot.wav']);
    assert.equal(converted.name, 'shot.wav');
    assert.ok(converted.bytes.equals(fs.readFileSync(path.join(folder, 'loose', 'out', 'shot.wav'))));
    await page.close();
  });
});

describe('safety', () => {
  test('hostile names are shown as text and run nothing', async () => {
    const page = await openPage();
    await load(page, 'hostile.iwd');
    await page.waitForTimeout(0);
    assert.equal(await page.locator('#rows img, #rows script').count(), 0);
    const names = await page.locator('#rows .c-name').allTextContents();
    assert.ok(names.some((n) => n.startsWith('sound/<img src=x onerror=alert(1)>.wav')));
    assert.ok(names.some((n) => n.startsWith('sound/<script>alert(2)</script>.wav')));
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50))));
    assert.deepEqual(dialogs, []);
    await page.close();
  });

  test('a file that cannot be read is named, and the next one is still opened', async () => {
    const page = await openPage();
    const bytes = fs.readFileSync(path.join(folder, 'sample.iwd')).toString('base64');
    await page.evaluate(async (data) => {
      const gone = { name: 'gone.iwd', size: 100, slice: () => ({ arrayBuffer: () => Promise.reject(new Error('the file is gone')) }) };
      const sample = new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], 'sample.iwd');
      await window.zarvokPage.openFiles([gone, sample]);
    }, bytes);
    assert.deepEqual(await problemLines(page), ['zarvok: gone.iwd: could not be read in the browser: the file is gone']);
    assert.deepEqual(await rowLines(page), listingLines(folder, 'sample.iwd').entries);
    await page.close();
  });

  test('opened from a file on the disk, the page works alone', async () => {
    const page = await openPage('file://' + path.join(site, 'index.html'));
    await load(page, 'sample.iwd');
    assert.deepEqual(await rowLines(page), listingLines(folder, 'sample.iwd').entries);
    await page.close();
  });

  test('no request leaves the page, and the policy forbids inline script', async () => {
    const page = await openPage();
    await load(page, 'sample.iwd', 'deflated.iwd');
    await rowButton(page, 'sound/music/tone_mono_22k.wav', 'play').first().click();
    await page.waitForFunction(() => window.zarvokPage.playing);
    // The page's own policy refuses script in the document and text run as code.
    const refused = await page.evaluate(() => new Promise((resolve) => {
      const seen = [];
      document.addEventListener('securitypolicyviolation', (event) => seen.push(event.blockedURI));
      const script = document.createElement('script');
      script.textContent = 'window.inlineRan = true';
      document.body.append(script);
      setTimeout('window.stringRan = true', 0);
      setTimeout(() => resolve({ seen: seen.sort(), ran: Boolean(window.inlineRan || window.stringRan) }), 100);
    }));
    assert.deepEqual(refused, { seen: ['eval', 'inline'], ran: false });
    assert.deepEqual(outside, []);
    await page.close();
  });
});

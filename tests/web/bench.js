// The page's speed in the same headless Chromium as its tests, beside the
// tool's for the same work; a benchmark, not a test: it prints figures.
//   node tests/web/bench.js     (after bash tools/run_web_tests.sh)
// Lists the 20,000-entry archive of bench/make_bench_archive, decodes a
// 3-minute stereo sound for playing, and saves the 570 MB archive's sounds
// as one ZIP, against `zarvok -o` writing the same files.
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { performance } = require('node:perf_hooks');
const support = require('./support');

const build = process.env.ZARVOK_BUILD_DIR || path.join(support.root, 'build');

function seconds(ms) {
  return `${(ms / 1000).toFixed(3)} s`;
}

async function main() {
  const folder = fs.mkdtempSync(path.join(process.env.ZARVOK_BENCH_DIR || os.tmpdir(), 'zarvok-web-bench-'));
  const maker = path.join(build, 'make_bench_archive');
  execFileSync(maker, ['small', path.join(folder, 'small.iwd')]);
  execFileSync(maker, ['large', path.join(folder, 'large.iwd')]);
  execFileSync(maker, ['deflated', path.join(folder, 'deflated.iwd')]);
  execFileSync(maker, ['pcm-entry', path.join(folder, 'long.raw')]);
  // Three minutes of the long stereo entry, its header saying so, in an archive.
  const frames = 180 * 44100;
  const audio = Math.ceil(frames / 512) * 524;
  const entry = fs.readFileSync(path.join(folder, 'long.raw')).subarray(0, 2096 + audio);
  entry.writeUInt32LE(audio, 48);
  fs.writeFileSync(path.join(folder, 'three-minutes.wav'), entry);
  execFileSync('python3', ['-c', [
    'import sys, zipfile',
    'z = zipfile.ZipFile(sys.argv[1], "w")',
    'z.write(sys.argv[2], "sound/three-minutes.wav")',
    'z.close()'].join('\n'), path.join(folder, 'long.iwd'), path.join(folder, 'three-minutes.wav')]);

  const served = await support.serveSite();
  const browser = await support.launchBrowser();
  const page = await browser.context.newPage();
  await page.goto(served.origin + '/index.html');
  await page.waitForSelector('body[data-ready="true"]');
  const open = async (name, count) => {
    await page.setInputFiles('#open-files', path.join(folder, name));
    await page.waitForSelector(`body[data-opened="${count}"]`);
    return page.evaluate(() => window.zarvokPage.timings.open);
  };
  const timeTool = (args) => {
    const started = performance.now();
    execFileSync(support.zarvok, args, { cwd: folder, stdio: ['ignore', 'ignore', 'ignore'], maxBuffer: 1 << 30 });
    return performance.now() - started;
  };

  const list = await open('small.iwd', 1);
  const rows = await page.evaluate(() => window.zarvokPage.rows().length);
  console.log(`list ${rows} entries: ${seconds(list)} (target 1 s); zarvok -l --json: ${seconds(timeTool(['-l', '--json', 'small.iwd']))}`);
  // Scrolling renders only what is in view: the cost of one redraw, layout included.
  const redraw = (stride) => page.evaluate((step) => {
    const box = document.getElementById('rows');
    const started = performance.now();
    for (let i = 0; i < 200; ++i) {
      box.scrollTop = i * step;
      window.zarvokPage.render();
      void box.lastChild.getBoundingClientRect();
    }
    return { ms: (performance.now() - started) / 200, nodes: box.children.length - 1 };
  }, stride);
  const jump = await redraw(2000);
  const wheel = await redraw(84);
  console.log(`scrolling: ${wheel.ms.toFixed(2)} ms a redraw by three rows, ${jump.ms.toFixed(2)} ms by a page or more (layout included); ${jump.nodes} rows in the document`);

  const deflated = await open('deflated.iwd', 2);
  const inflatedBytes = await page.evaluate(() => window.zarvokPage.rows()
    .filter((r) => r.archive === 'deflated.iwd').reduce((n, r) => n + r.size, 0));
  console.log(`list the deflated archive (every entry inflated by DecompressionStream, ${(inflatedBytes / 1e6).toFixed(0)} MB): ${seconds(deflated)}; zarvok -l --json: ${seconds(timeTool(['-l', '--json', 'deflated.iwd']))}`);

  await open('long.iwd', 3);
  await page.fill('#filter', 'sound/three-minutes.wav');
  const decodes = [];
  for (let i = 0; i < 5; ++i) {
    await page.click('#rows .row button.play');
    await page.waitForFunction((n) => window.zarvokPage.timings.decode !== undefined && window.zarvokPage.playing, i);
    decodes.push(await page.evaluate(() => window.zarvokPage.timings.decode));
  }
  console.log(`decode 3:00 of stereo for playing (reading, decoding, the AudioBuffer): best ${seconds(Math.min(...decodes))} of 5 (target 0.2 s)`);

  await page.fill('#filter', '');
  await open('large.iwd', 4);
  await page.fill('#filter', 'sound/*');
  await page.evaluate(() => {
    window.zarvokPage.zipToBlob = true;
    window.zarvokPage.applyFilter();
  });
  await page.check('#as-zip');
  // Only the large archive's sounds: the filter leaves the others out.
  await page.evaluate(() => { document.getElementById('filter').value = ''; });
  const largeOnly = await page.evaluate(() => window.zarvokPage.rows().filter((r) => r.archive === 'large.iwd'));
  const total = largeOnly.reduce((n, r) => n + r.size, 0);
  const started = performance.now();
  const [download] = await Promise.all([page.waitForEvent('download'),
    page.evaluate(() => window.zarvokPage.saveMany(window.zarvokPage.rows().filter((r) => r.archive === 'large.iwd')))]);
  const zipPath = path.join(folder, 'saved.zip');
  await download.saveAs(zipPath);
  const save = performance.now() - started;
  const built = await page.evaluate(() => window.zarvokPage.timings.save);
  const tool = timeTool(['-q', '-o', 'out', 'large.iwd']);
  console.log(`save ${(total / 1e6).toFixed(0)} MB as a ZIP: ${seconds(built)} to make it in the page, ${seconds(save)} until the download is on the disk; zarvok -o: ${seconds(tool)}; ratios ${(built / tool).toFixed(1)} and ${(save / tool).toFixed(1)} (target 2)`);
  // The page's floor for the same save: only what no page can leave out,
  // reading the entries' bytes from the File in the page's windows and
  // handing them to a Blob; no header, no CRC-32, no copy into the module.
  const floor = await page.evaluate(async () => {
    const file = window.zarvokPage.rows().find((r) => r.archive === 'large.iwd').archiveRef.file;
    const started = performance.now();
    const parts = [];
    for (let begin = 0; begin < file.size; begin += 32 << 20) {
      parts.push(new Uint8Array(await file.slice(begin, Math.min(file.size, begin + (32 << 20))).arrayBuffer()));
    }
    const blob = new Blob(parts);
    URL.revokeObjectURL(URL.createObjectURL(blob));
    return performance.now() - started;
  });
  console.log(`the page's floor for that save (read the archive in 32 MiB windows into a Blob): ${seconds(floor)}; the page / its floor ${(built / floor).toFixed(1)}; the floor / zarvok -o ${(floor / tool).toFixed(1)}`);

  await browser.context.close();
  served.server.close();
  fs.rmSync(browser.profile, { recursive: true, force: true });
  fs.rmSync(folder, { recursive: true, force: true });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

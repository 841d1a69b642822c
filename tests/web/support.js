// What the page tests share: the archives and the tool's own files for them,
// a static server for the site, the browser, and a reader of stored ZIPs.
'use strict';

const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const root = path.resolve(__dirname, '..', '..');
const site = process.env.ZARVOK_SITE || path.join(root, 'build-web', 'site');
const buildDir = process.env.ZARVOK_BUILD_DIR || path.join(root, 'build');
const zarvok = path.join(buildDir, 'zarvok');

// A folder of its own for each run, with the archives in it.
function makeArchives() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zarvok-web-'));
  execFileSync(path.join(buildDir, 'make_sample_archive'), [path.join(folder, 'sample.iwd')]);
  execFileSync('python3', [path.join(__dirname, 'make_fixtures.py'), folder]);
  return folder;
}

// The tool, run in `folder` on archives named as the page names them.
function runTool(folder, args) {
  const run = spawnSync(zarvok, args, { cwd: folder, encoding: 'buffer', maxBuffer: 1 << 30 });
  return { status: run.status, stdout: run.stdout.toString('utf8'), stderr: run.stderr.toString('utf8') };
}

function listingLines(folder, archive, more = []) {
  const run = runTool(folder, ['-l', '--json', ...more, archive]);
  const lines = run.stdout.split('\n').filter((l) => l !== '');
  return { entries: lines.filter((l) => !l.includes('"kind":"total"')), stderr: run.stderr };
}

// Serves the site and nothing else, from 127.0.0.1.
function serveSite() {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
  const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, 'http://x').pathname) || 'index.html';
    const file = path.join(site, name);
    if (!fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, origin: `http://127.0.0.1:${server.address().port}` }));
  });
}

// Debian's Chromium, headless, in a profile of its own that is thrown away.
async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zarvok-web-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.ZARVOK_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    acceptDownloads: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'],
  });
  return { context, profile };
}

// Every entry of a ZIP that holds stored entries only: name to bytes.
function readStoredZip(bytes) {
  const end = bytes.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  const count = bytes.readUInt16LE(end + 10);
  let p = bytes.readUInt32LE(end + 16);
  const entries = new Map();
  for (let i = 0; i < count; ++i) {
    if (bytes.readUInt32LE(p) !== 0x02014b50) throw new Error(`no central record at ${p}`);
    const method = bytes.readUInt16LE(p + 10);
    const crc = bytes.readUInt32LE(p + 16);
    const size = bytes.readUInt32LE(p + 20);
    const nameLength = bytes.readUInt16LE(p + 28);
    const extraLength = bytes.readUInt16LE(p + 30);
    const commentLength = bytes.readUInt16LE(p + 32);
    const local = bytes.readUInt32LE(p + 42);
    const name = bytes.subarray(p + 46, p + 46 + nameLength).toString('utf8');
    if (bytes.readUInt32LE(local) !== 0x04034b50) throw new Error(`no local header at ${local}`);
    // The local header says what the central record says.
    for (const [at, central] of [[14, 16], [18, 20], [22, 24], [8, 10], [6, 8]]) {
      const width = at >= 14 ? 4 : 2;
      if (bytes.readUIntLE(local + at, width) !== bytes.readUIntLE(p + central, width)) {
        throw new Error(`${name}: the local header's field at ${at} disagrees with the central record`);
      }
    }
    const localName = bytes.subarray(local + 30, local + 30 + bytes.readUInt16LE(local + 26)).toString('utf8');
    if (localName !== name) throw new Error(`local name ${localName}, central name ${name}`);
    const dataStart = local + 30 + bytes.readUInt16LE(local + 26) + bytes.readUInt16LE(local + 28);
    entries.set(name, { method, crc, data: bytes.subarray(dataStart, dataStart + size) });
    p += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

module.exports = { root, site, zarvok, makeArchives, runTool, listingLines, serveSite, launchBrowser, readStoredZip };

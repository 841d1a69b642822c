// Takes doc/web-page.png: the page with the sample archive listed and one
// of its sounds in the player.   node tests/web/screenshot.js
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const support = require('./support');

(async () => {
  const folder = support.makeArchives();
  const served = await support.serveSite();
  const browser = await support.launchBrowser();
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1280, height: 760 });
  await page.goto(served.origin + '/index.html');
  await page.waitForSelector('body[data-ready="true"]');
  await page.setInputFiles('#open-files', [path.join(folder, 'sample.iwd'), path.join(folder, 'hostile.iwd')]);
  await page.waitForSelector('body[data-opened="1"]');
  await page.locator('#rows .row', { hasText: 'chatter_stereo_22k' }).locator('button.play').click();
  await page.waitForFunction(() => window.zarvokPage.playing);
  await page.waitForTimeout(700);
  await page.click('#play-pause');
  await page.screenshot({ path: path.join(support.root, 'doc', 'web-page.png') });
  await browser.context.close();
  served.server.close();
  fs.rmSync(browser.profile, { recursive: true, force: true });
  fs.rmSync(folder, { recursive: true, force: true });
})();

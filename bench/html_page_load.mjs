// Load and first draw of vantrice's HTML pages in headless Chromium: for
// each page, the time from navigation to the page's own marks ("drawn":
// the data unpacked and every part drawn; "painted": the next frame after),
// over several loads in one browser. Not a test: it prints numbers.
//
//   node bench/html_page_load.mjs CHROMIUM RUNS PAGE...
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';

const require = createRequire(new URL('../tests/report/html/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const [executablePath, runsText, ...pages] = process.argv.slice(2);
const runs = Number(runsText);
const browser = await chromium.launch({
  executablePath, headless: true,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return `min ${s[0].toFixed(0)} median ${s[Math.floor(s.length / 2)].toFixed(0)} max ${s[s.length - 1].toFixed(0)} ms`;
};
for (const file of pages) {
  const drawn = [], painted = [];
  for (let k = 0; k < runs; ++k) {
    const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
    const page = await context.newPage();
    await page.goto(pathToFileURL(path.resolve(file)).href);
    await page.waitForFunction(() => performance.getEntriesByName('vantrice-painted').length > 0, null, { timeout: 30000 });
    const t = await page.evaluate(() => ({
      drawn: performance.getEntriesByName('vantrice-drawn')[0].startTime,
      painted: performance.getEntriesByName('vantrice-painted')[0].startTime,
    }));
    drawn.push(t.drawn);
    painted.push(t.painted);
    await context.close();
  }
  console.log(`${path.basename(file)}: drawn ${stats(drawn)}; painted ${stats(painted)} (${runs} loads)`);
}
await browser.close();

// Opens one of vantrice's HTML pages in headless Chromium (Debian's, never a
// downloaded one) and prints, as JSON, what the page shows and did: console
// errors, every request, the verdict, the ranges, the fix, the timeline's
// view as it zooms, the scores shown on hovering frames, the pictures; with
// screenshots of the whole clip and of a few frames. The test that runs it
// (html_report_test.py) compares all this with the JSON report.
//
//   node page_probe.mjs --browser PATH --page FILE --out DIR [--hover F,F,...] [--summary]
import { chromium } from 'playwright-core';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

function options(argv) {
  const o = { hover: [], summary: false };
  for (let i = 2; i < argv.length; ++i) {
    const a = argv[i];
    if (a === '--browser') o.browser = argv[++i];
    else if (a === '--page') o.page = argv[++i];
    else if (a === '--out') o.out = argv[++i];
    else if (a === '--hover') o.hover = argv[++i].split(',').filter(Boolean).map(Number);
    else if (a === '--summary') o.summary = true;
    else throw new Error(`unknown argument ${a}`);
  }
  if (!o.browser || !o.page || !o.out) throw new Error('usage: page_probe.mjs --browser PATH --page FILE --out DIR');
  return o;
}

const o = options(process.argv);
const url = pathToFileURL(path.resolve(o.page)).href;
const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--disable-quic'];
const browser = await chromium.launch({ executablePath: o.browser, args, headless: true });
const result = { console: [], errors: [], requests: [], screenshots: [] };
try {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') result.console.push(`${m.type()}: ${m.text()}`); });
  page.on('pageerror', (e) => result.errors.push(String(e)));
  page.on('request', (r) => { if (r.url() !== url && !r.url().startsWith('data:')) result.requests.push(r.url()); });
  page.on('requestfailed', (r) => { if (!r.url().startsWith('data:') && r.url() !== url) result.requests.push(`failed: ${r.url()}`); });

  const started = Date.now();
  // A script that does not even run (a syntax error) ends the wait at once.
  const broken = new Promise((resolve) => page.on('pageerror', resolve));
  await page.goto(url, { waitUntil: 'load' });
  await Promise.race([page.waitForSelector('body[data-drawn="true"], .problem', { timeout: 20000 }), broken]);
  if (result.errors.length) {
    process.stdout.write(JSON.stringify(result));
    await browser.close();
    process.exit(0);
  }
  result.drawnMs = Date.now() - started;
  result.problems = await page.$$eval('.problem', (ps) => ps.map((p) => p.textContent));

  if (o.summary) {
    result.rows = await page.$$eval('#summary tbody tr', (rows) => rows.map((r) => ({
      log: r.dataset.log, cells: [...r.cells].map((c) => c.textContent), href: r.querySelector('a')?.getAttribute('href') })));
    result.headings = await page.$$eval('#summary th', (hs) => hs.map((h) => h.textContent));
    const sorted = {};
    for (const name of ['frames', 'kind', 'combed %']) {
      await page.click(`#summary th[data-column="${name}"]`);
      sorted[name] = { up: await page.$$eval('#summary tbody tr', (rows) => rows.map((r) => r.dataset.log)) };
      await page.click(`#summary th[data-column="${name}"]`);
      sorted[name].down = await page.$$eval('#summary tbody tr', (rows) => rows.map((r) => r.dataset.log));
    }
    result.sorted = sorted;
    const shot = path.join(o.out, 'summary.png');
    await page.screenshot({ path: shot, fullPage: true });
    result.screenshots.push(shot);
  } else {
    result.verdict = await page.textContent('#verdict .line');
    result.facts = await page.$$eval('#verdict .facts div', (ds) => Object.fromEntries(ds.map((d) => [d.querySelector('dt').textContent, d.querySelector('dd').textContent])));
    result.ranges = await page.$$eval('#ranges tbody tr', (rows) => rows.map((r) => {
      const heads = [...r.closest('table').querySelectorAll('thead th')].map((h) => h.textContent);
      return { first: Number(r.dataset.first), last: Number(r.dataset.last),
        cells: Object.fromEntries([...r.cells].map((c, k) => [heads[k], c.textContent])) };
    }));
    result.fix = await page.$$eval('#fix .tab-body', (bs) => Object.fromEntries(bs.map((b) => [b.dataset.tab, b.querySelector('pre')?.textContent ?? null])));
    result.fixNote = await page.$$eval('#fix > p', (ps) => ps.map((p) => p.textContent).join('\n'));

    const canvas = page.locator('#timeline canvas.base');
    const view = async () => canvas.evaluate((c) => ({ first: Number(c.dataset.viewFirst), last: Number(c.dataset.viewLast),
      a: Number(c.dataset.viewA), b: Number(c.dataset.viewB), left: Number(c.dataset.plotLeft), width: Number(c.dataset.plotWidth) }));
    await canvas.scrollIntoViewIfNeeded();
    const box = await canvas.boundingBox();
    const y = box.y + 120;
    // The x of the middle of frame f in the view as it is.
    const xOf = (v, f) => box.x + v.left + (f + 0.5 - v.a) * v.width / (v.b - v.a);

    result.views = { whole: await view() };
    let shot = path.join(o.out, 'timeline-whole.png');
    await page.locator('#scores').screenshot({ path: shot });
    result.screenshots.push(shot);

    // Hover at the whole clip's zoom: the frame under the pointer is shown.
    const hoverAt = async (f) => {
      const v = await view();
      await page.mouse.move(xOf(v, f), y);
      return page.$eval('#hover', (h) => ({
        frame: h.dataset.frame === undefined ? null : Number(h.dataset.frame),
        combed: h.dataset.combed === 'true', cleanest: h.dataset.cleanest === undefined ? null : Number(h.dataset.cleanest),
        scores: [...h.querySelectorAll('td.score')].map((td) => Number(td.textContent)),
        head: h.querySelector('.head')?.textContent ?? null,
        judgement: [...h.querySelectorAll('.judgement li')].map((li) => li.textContent) }));
    };
    result.hoverWhole = o.hover.length ? await hoverAt(o.hover[0]) : null;

    // Zoom in with the wheel, around a frame, down to single frames.
    const target = o.hover.length ? o.hover[0] : Math.round((result.views.whole.first + result.views.whole.last) / 2);
    const steps = [];
    for (let k = 0; k < 40; ++k) {
      const v = await view();
      if (v.last - v.first < 30) break;
      await page.mouse.move(xOf(v, target), y);
      await page.mouse.wheel(0, -800);
      await page.waitForTimeout(20);
      steps.push(await view());
    }
    result.views.wheel = steps;
    result.views.zoomed = await view();
    result.hover = [];
    for (const f of o.hover) {
      const v = await view();
      if (f < v.first || f > v.last) {
        // Bring the frame into view: type it into "go to".
        await page.fill('input[aria-label="go to frame"]', String(f));
        await page.press('input[aria-label="go to frame"]', 'Enter');
      }
      result.hover.push({ asked: f, ...(await hoverAt(f)) });
    }
    shot = path.join(o.out, 'timeline-frames.png');
    await page.locator('#scores').screenshot({ path: shot });
    result.screenshots.push(shot);
    // Dragging moves the view; the button shows the whole clip again.
    await page.click('#zoom-all');
    await page.click('#zoom-in');
    await page.click('#zoom-in');
    const before = await view();
    await page.mouse.move(box.x + box.width / 2, y);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 - 200, y, { steps: 5 });
    await page.mouse.up();
    result.views.dragged = { before, after: await view() };
    await page.click('#zoom-all');
    result.views.back = await view();

    result.pictures = await page.$$eval('#pictures figure.pair', (fs) => fs.map((f) => ({
      frame: Number(f.dataset.frame), range: Number(f.dataset.range), role: f.dataset.role,
      caption: f.querySelector('figcaption').textContent,
      asIs: f.querySelector('img.as-is')?.getAttribute('src') ?? null,
      fixed: f.querySelector('img.fixed')?.getAttribute('src') ?? null,
      fixedLabel: [...f.querySelectorAll('.label')].map((l) => l.textContent).join(' | '),
      crop: (f.querySelector('img.as-is')?.dataset.crop || '').split(',').map(Number) })));
    result.picturesNote = await page.$$eval('#pictures > p.note', (ps) => ps.map((p) => p.textContent).join('\n'));
    if (result.pictures.length) {
      shot = path.join(o.out, 'pictures.png');
      await page.locator('#pictures').screenshot({ path: shot });
      result.screenshots.push(shot);
    }
    shot = path.join(o.out, 'page.png');
    await page.screenshot({ path: shot, fullPage: false });
    result.screenshots.push(shot);
  }
} finally {
  await browser.close();
}
process.stdout.write(JSON.stringify(result));

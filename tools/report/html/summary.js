// The table of many clips: one row per log, linking to its page; sorted by
// any column on a click, and filtered by a word.
'use strict';

function el(tag, attrs, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (v === undefined || v === null) continue;
    if (k === 'class') e.className = v;
    else if (k === 'text') e.textContent = v;
    else e.setAttribute(k, String(v));
  }
  for (const c of children) if (c !== null && c !== undefined) e.append(c);
  return e;
}

function fixText(fix) {
  if (fix.action === 'filter') return fix.filter;
  return fix.action === 'nothing' ? 'nothing to do' : 'none suggested';
}

// Each column: its heading, the cell's text, and the value it sorts by.
const COLUMNS = [
  { name: 'log', text: (r) => r.log, key: (r) => r.log.toLowerCase() },
  { name: 'frames', num: true, text: (r) => r.frames_logged, key: (r) => r.frames_logged },
  { name: 'kind', text: (r) => r.kind, key: (r) => r.kind },
  { name: 'order', text: (r) => r.order || '—', key: (r) => r.order || '' },
  { name: 'cadence', text: (r) => r.cadence || '—', key: (r) => r.cadence || '' },
  { name: 'phase', num: true, text: (r) => r.phase ?? '—', key: (r) => r.phase ?? -1 },
  { name: 'ranges', num: true, text: (r) => r.ranges.length, key: (r) => r.ranges.length },
  { name: 'combed', num: true, text: (r) => `${r.combed_frames}/${r.frames_logged}`, key: (r) => r.combed_frames },
  { name: 'combed %', num: true, text: (r) => (100 * r.combed_frames / Math.max(1, r.frames_logged)).toFixed(1),
    key: (r) => r.combed_frames / Math.max(1, r.frames_logged) },
  { name: 'exact', text: (r) => r.fix.exact === null ? '—' : r.fix.exact ? 'yes' : 'no', key: (r) => String(r.fix.exact) },
  { name: 'fix', cls: 'fix mono', text: (r) => fixText(r.fix), key: (r) => fixText(r.fix) },
];

function main() {
  const { logs, pages, unread } = JSON.parse(document.getElementById('vantrice-summary').textContent);
  const rows = logs.map((r, i) => ({ r, page: pages[i] }));
  const tbody = el('tbody', {});
  const heads = COLUMNS.map((c, k) => {
    const th = el('th', { class: c.num ? 'num' : null, text: c.name, 'data-column': c.name, title: 'sort' });
    th.addEventListener('click', () => sort(k));
    return th;
  });
  const filter = el('input', { id: 'filter', type: 'search', placeholder: 'only rows with…', 'aria-label': 'filter the rows' });
  const count = el('span', { class: 'note' });
  let by = -1, up = true;

  function render() {
    const word = filter.value.trim().toLowerCase();
    const shown = rows.filter(({ r }) => !word || COLUMNS.some((c) => String(c.text(r)).toLowerCase().includes(word)));
    tbody.replaceChildren(...shown.map(({ r, page }) => el('tr', { 'data-log': r.log },
      ...COLUMNS.map((c, k) => {
        const td = el('td', { class: [c.num ? 'num' : '', c.cls || ''].join(' ').trim() || null });
        if (k === 0) td.append(el('a', { href: page, text: r.log }));
        else td.textContent = c.text(r);
        return td;
      }))));
    count.textContent = `${shown.length} of ${rows.length} clips`;
  }

  function sort(k) {
    up = by === k ? !up : true;
    by = k;
    const key = COLUMNS[k].key;
    rows.sort((p, q) => {
      const a = key(p.r), b = key(q.r);
      return (a < b ? -1 : a > b ? 1 : 0) * (up ? 1 : -1);
    });
    heads.forEach((h, j) => (j === k ? h.setAttribute('aria-sort', up ? 'ascending' : 'descending') : h.removeAttribute('aria-sort')));
    render();
  }

  filter.addEventListener('input', render);
  const page = document.getElementById('page');
  page.append(el('h1', { text: 'vantrice: many clips' }),
    el('p', { class: 'sub', text: `${rows.length} logs; click a heading to sort, a log to see its report` }),
    el('div', { class: 'toolbar' }, filter, count),
    el('table', { id: 'summary' }, el('thead', {}, el('tr', {}, ...heads)), tbody));
  if (unread && unread.length) {
    page.append(el('h2', { text: 'Logs that could not be read' }),
      el('ul', {}, ...unread.map((u) => el('li', { class: 'problem', text: u }))));
  }
  render();
  document.body.dataset.drawn = 'true';
}

try {
  main();
} catch (e) {
  document.getElementById('page').prepend(el('p', { class: 'problem', text: `The table cannot be drawn: ${e.message}` }));
  console.error(e);
}

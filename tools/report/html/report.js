// The report page: the verdict, the fix, the ranges, a zoomable timeline of
// the scores and the pictures, drawn from the report embedded in the page.
// It fetches nothing.
'use strict';

const COLUMN_NAMES = ['Ct/Cb', 'Ct/Nb', 'Nt/Cb', 'Cb/Ct', 'Cb/Nt', 'Nb/Ct', 'Ct/Nt', 'Nb/Cb', 'Cb/Nb', 'Nt/Ct'];
const KIND_COLOURS = {
  progressive: '#cfe8cf', interlaced: '#f6d2a8', telecined: '#d9cdf0', still: '#e4e4e4', irregular: '#f3b8b8',
};
const SERIES = [
  { key: 'inFrame', name: 'Ct/Cb, the frame as it is', colour: '#c0392b' },
  { key: 'cross', name: 'best weave across frames', colour: '#2471a3' },
  { key: 'cleanest', name: 'cleanest of the ten', colour: '#8e9aa6' },
];
const CLEAN_LEVEL_COLOUR = '#27ae60';

// As the program packs the frame data (html_frame_data.h).
const SCORE_LAG = 5;
// Bits of a frame's judgement word.
const FLAG = {
  cleanest: 0x000f, combed: 1 << 4, mismatched: 1 << 5, twoPictures: 1 << 6, interlaced: 1 << 7,
  twoInstants: 1 << 8, clean: 1 << 9, aboveClean: 1 << 10, orderShift: 11, breaks: 1 << 13,
};

function el(tag, attrs, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (v === undefined || v === null || v === false) continue;
    if (k === 'class') e.className = v;
    else if (k === 'text') e.textContent = v;
    else if (k.startsWith('on')) e.addEventListener(k.slice(2), v);
    else e.setAttribute(k, v === true ? '' : String(v));
  }
  for (const c of children) if (c !== null && c !== undefined) e.append(c);
  return e;
}

// --- the per-frame data -------------------------------------------------

async function unpackFrames(base64, count) {
  const text = atob(base64);
  const packed = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) packed[i] = text.charCodeAt(i);
  const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
  const bytes = new Uint8Array(await new Response(stream).arrayBuffer());
  let at = 0;
  const varint = () => {
    let v = 0, scale = 1, b;
    do {
      if (at >= bytes.length) throw new Error('the frame data ends early');
      b = bytes[at++];
      v += (b & 0x7f) * scale;
      scale *= 128;
    } while (b & 0x80);
    return v;
  };
  // A series as byte planes of its zigzagged changes from `lag` frames before.
  const planes = (lag) => {
    const n = bytes[at++];
    if (!(n >= 1 && n <= 8) || at + n * count > bytes.length) throw new Error('the frame data ends early');
    const out = new Float64Array(count);
    for (let p = 0, scale = 1; p < n; ++p, scale *= 256) {
      for (let i = 0; i < count; ++i) out[i] += bytes[at + i] * scale;
      at += count;
    }
    const values = new Uint32Array(count);
    for (let i = 0; i < count; ++i) {
      const z = out[i];
      const before = i >= lag ? values[i - lag] : i > 0 ? values[i - 1] : 0;
      values[i] = before + (z % 2 ? -(z + 1) / 2 : z / 2);
    }
    return values;
  };
  const frame = new Uint32Array(count);
  for (let i = 0, f = 0; i < count; ++i) frame[i] = f += varint();
  const scores = [];
  for (let c = 0; c < 10; ++c) scores.push(planes(SCORE_LAG));
  const flags = new Uint16Array(count);
  for (let i = 0; i < count; ++i, at += 2) flags[i] = bytes[at] | (bytes[at + 1] << 8);
  const clean = planes(1), floor = planes(1), margin = planes(1);
  if (at !== bytes.length) throw new Error('the frame data does not match the report');
  // The plotted series: the frame as it is, the best weave across frames (as the SVG plot draws it), the cleanest.
  const inFrame = scores[0], cross = new Uint32Array(count), cleanest = new Uint32Array(count);
  for (let i = 0; i < count; ++i) {
    cross[i] = Math.min(scores[1][i], scores[2][i], scores[4][i], scores[5][i]);
    cleanest[i] = scores[flags[i] & FLAG.cleanest][i];
  }
  return { count, frame, scores, flags, clean, floor, margin, inFrame, cross, cleanest };
}

// First index whose frame number is at least `f`.
function lowerBound(frame, f) {
  let lo = 0, hi = frame.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (frame[mid] < f) lo = mid + 1; else hi = mid;
  }
  return lo;
}

// --- words ------------------------------------------------------------------

function timeText(frame, fps) {
  if (!fps) return '';
  const ms = Math.round(frame * 1000 * fps[1] / fps[0]);
  const h = Math.floor(ms / 3600000), m = Math.floor(ms / 60000) % 60, s = Math.floor(ms / 1000) % 60;
  const pad = (v, n) => String(v).padStart(n, '0');
  return `${pad(h, 2)}:${pad(m, 2)}:${pad(s, 2)}.${pad(ms % 1000, 3)}`;
}

function orderText(order) { return order === 'tff' ? 'TFF' : order === 'bff' ? 'BFF' : ''; }

function rangeLabel(r) {
  const order = orderText(r.order);
  let label;
  if (r.kind === 'telecined') {
    const names = { '3:2': '3:2', '2:3:3:2': '2:3:3:2', 'euro': 'Euro', '2:2 shifted': '2:2 shifted' };
    label = `${names[r.cadence] || r.cadence || 'pulldown'}${order ? ' ' + order : ''}`;
    if (r.phase !== null && r.phase !== undefined) label += `, phase ${r.phase}`;
  } else {
    label = r.kind + (order ? ' ' + order : '');
  }
  return label;
}

function confidenceText(c) {
  if (c === undefined || c === null) return '';
  if (typeof c === 'number') return c <= 1 ? `${Math.round(c * 100)}%` : String(c);
  if (typeof c === 'string') return c;
  if (typeof c === 'object') return c.level !== undefined ? String(c.level) : JSON.stringify(c);
  return String(c);
}

// "2-3, 7-8, 12" for sorted frame numbers, at most `most` pieces.
function framesText(list, most) {
  const parts = [];
  for (let i = 0; i < list.length; ++i) {
    let j = i;
    while (j + 1 < list.length && list[j + 1] === list[j] + 1) ++j;
    parts.push(j > i ? `${list[i]}-${list[j]}` : `${list[i]}`);
    i = j;
  }
  if (parts.length > most) return parts.slice(0, most).join(', ') + `, ... (${parts.length - most} more)`;
  return parts.join(', ');
}

// How the report judged frame i, in words.
function judgement(d, i, range) {
  const f = d.flags[i];
  const out = [];
  out.push(f & FLAG.combed ? 'combs' : 'does not comb');
  if (f & FLAG.mismatched) {
    out.push('mismatched: a field of the next frame fits better than its own partner' +
             (f & FLAG.twoPictures ? ', and its fields are as far apart as a frame: two film frames' : ''));
  }
  if (f & FLAG.interlaced) out.push('its fields are of two instants (interlaced)');
  else if (f & FLAG.twoInstants) out.push('within interlaced video, still of two instants');
  if (f & FLAG.clean) out.push('weaves clearly clean');
  if (f & FLAG.aboveClean) out.push('its own weave stands clearly above the clean level');
  const order = (f >> FLAG.orderShift) & 3;
  if (order) out.push(`the link across frames that fits: ${order === 1 ? 'Nt/Cb (top field first)' : 'Ct/Nb (bottom field first)'}`);
  if (range) {
    if (range.kind === 'irregular') out.push('in a range without a steady pattern');
    else out.push(f & FLAG.breaks ? 'breaks the pattern of its range' : 'fits the pattern of its range');
  }
  out.push(`clean level around it ${d.clean[i]}, floor ${d.floor[i]}, margin ${d.margin[i]}`);
  return out;
}

// --- the page's parts ---------------------------------------------------------

function header(report, page) {
  const bits = [`log ${report.log}`, `${report.frames_logged} frames logged`];
  if (page.clip) bits.push(`clip ${page.clip}`);
  if (page.fps) bits.push(`${(page.fps[0] / page.fps[1]).toFixed(3)} frames a second (${page.fps_from})`);
  return el('header', {},
    el('h1', { text: 'vantrice report' }),
    el('p', { class: 'sub', text: bits.join(' · ') }));
}

function verdictSection(report, d, page) {
  const combed = report.combed_frames;
  const facts = [
    ['kind', report.kind], ['order', report.order || '—'],
    ['cadence', report.cadence || '—'], ['phase', report.phase ?? '—'],
    ['combed frames', `${combed} of ${report.frames_logged} (${(100 * combed / Math.max(1, report.frames_logged)).toFixed(1)}%)`],
    ['ranges', report.ranges.length],
  ];
  if (page.fps) facts.push(['length', timeText(d.frame[d.count - 1] + 1, page.fps)]);
  const dl = el('dl', { class: 'facts' });
  for (const [k, v] of facts) dl.append(el('div', {}, el('dt', { text: k }), el('dd', { text: String(v) })));
  const section = el('section', { id: 'verdict' }, el('h2', { text: 'Verdict' }),
    el('p', { class: 'line', text: report.verdict }), dl);
  const warnings = report.warnings || report.log_warnings;
  if (Array.isArray(warnings) && warnings.length) {
    section.append(el('ul', { class: 'warnings' }, ...warnings.map((w) => el('li', { text: typeof w === 'string' ? w : JSON.stringify(w) }))));
  }
  return section;
}

async function copyText(text, button) {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    const area = el('textarea', {});
    area.value = text;
    document.body.append(area);
    area.select();
    document.execCommand('copy');
    area.remove();
  }
  button.textContent = 'copied';
  button.classList.add('done');
  setTimeout(() => { button.textContent = 'copy'; button.classList.remove('done'); }, 1500);
}

function fixSection(report, page) {
  const fix = report.fix;
  const section = el('section', { id: 'fix' }, el('h2', { text: 'The fix' }));
  if (fix.action === 'nothing') {
    section.append(el('p', { text: `Nothing to do: ${fix.note}.` }));
    return section;
  }
  if (fix.action !== 'filter') {
    section.append(el('p', { class: 'problem', text: `None suggested: ${fix.note}.` }));
    return section;
  }
  section.append(el('p', { class: 'note', text: fix.note }),
    el('p', { class: 'note' }, el('span', { class: fix.exact ? 'tag' : 'tag breaks', text: fix.exact ? 'exact: every film frame back unchanged' : 'not exact' }),
      fix.variable_rate ? el('span', { class: 'tag', text: 'variable frame rate: write to .mkv' }) : null));
  const shells = { posix: 'ffmpeg — POSIX shell', cmd: 'ffmpeg — cmd.exe', powershell: 'ffmpeg — PowerShell' };
  const tabs = [];
  for (const [key, name] of Object.entries(shells)) {
    if (page.commands && page.commands[key]) tabs.push({ id: `ffmpeg-${key}`, name, text: page.commands[key] });
  }
  tabs.push({ id: 'avisynth', name: 'AviSynth', text: fix.avisynth, none: page.avisynth_none });
  tabs.push({ id: 'vapoursynth', name: 'VapourSynth', text: fix.vapoursynth, none: 'no script for this fix' });
  const bar = el('div', { class: 'tabs', role: 'tablist' });
  const bodies = el('div', {});
  const buttons = [];
  const select = (k) => {
    buttons.forEach((b, j) => b.setAttribute('aria-selected', String(j === k)));
    [...bodies.children].forEach((b, j) => { b.hidden = j !== k; });
  };
  tabs.forEach((t, k) => {
    const b = el('button', { role: 'tab', 'data-tab': t.id, text: t.name, onclick: () => select(k) });
    buttons.push(b);
    bar.append(b);
    const body = el('div', { class: 'tab-body', role: 'tabpanel', 'data-tab': t.id });
    if (t.text) {
      const copy = el('button', { class: 'copy', text: 'copy', title: 'copy to the clipboard' });
      copy.addEventListener('click', () => copyText(t.text, copy));
      body.append(el('pre', { text: t.text.replace(/\n$/, '') }), copy);
    } else {
      body.append(el('p', { class: 'note', text: `None: ${t.none || 'no script for this fix'}.` }));
    }
    bodies.append(body);
  });
  const windows = /Win/.test(navigator.platform || '');
  select(windows && page.commands && page.commands.cmd ? 1 : 0);
  section.append(bar, bodies);
  return section;
}

function rangeCounts(d, r) {
  const i0 = lowerBound(d.frame, r.first), i1 = lowerBound(d.frame, r.last + 1);
  let combed = 0;
  const breaks = [];
  for (let i = i0; i < i1; ++i) {
    if (d.flags[i] & FLAG.combed) ++combed;
    if (d.flags[i] & FLAG.breaks) breaks.push(d.frame[i]);
  }
  return { frames: i1 - i0, combed, breaks };
}

function rangesSection(report, d, page, counts, timeline) {
  const withConfidence = report.ranges.some((r) => r.confidence !== undefined && r.confidence !== null);
  const head = ['#', 'frames', ...(page.fps ? ['time'] : []), 'kind', 'order', 'cadence', 'phase',
    ...(withConfidence ? ['confidence'] : []), 'combed', 'break the pattern', 'what', 'chain'];
  const numeric = new Set(['#', 'phase', 'combed', 'break the pattern']);
  const tbody = el('tbody', {});
  report.ranges.forEach((r, k) => {
    const c = counts[k];
    const cells = [
      el('td', { class: 'num', text: k }),
      el('td', { class: 'mono nowrap' }, el('span', { class: 'swatch', style: `background:${KIND_COLOURS[r.kind] || '#fff'}` }),
        `${r.first}-${r.last}`),
      ...(page.fps ? [el('td', { class: 'mono nowrap', text: `${timeText(r.first, page.fps)} – ${timeText(r.last + 1, page.fps)}` })] : []),
      el('td', { text: r.kind }), el('td', { text: r.order || '—' }), el('td', { text: r.cadence || '—' }),
      el('td', { class: 'num', text: r.phase ?? '—' }),
      ...(withConfidence ? [el('td', { class: 'confidence', text: confidenceText(r.confidence) })] : []),
      el('td', { class: 'num', text: `${c.combed} of ${c.frames}` }),
      el('td', { class: 'num', text: r.kind === 'irregular' ? '—' : c.breaks.length }),
      el('td', { text: r.description }),
      el('td', { class: 'chain mono', text: r.filter || (report.fix.action === 'filter' ? 'left as it is' : '—') }),
    ];
    const row = el('tr', { 'data-range': k, 'data-first': r.first, 'data-last': r.last, title: 'show in the timeline' }, ...cells);
    row.addEventListener('click', () => timeline.show(r.first, r.last + 1));
    tbody.append(row);
  });
  return el('section', { id: 'ranges' }, el('h2', { text: `Ranges (${report.ranges.length})` }),
    el('table', {}, el('thead', {}, el('tr', {}, ...head.map((h) => el('th', { class: numeric.has(h) ? 'num' : null, text: h })))), tbody));
}

// --- the timeline -----------------------------------------------------------

const STRIP = { rangesTop: 4, rangesHeight: 24, plotTop: 36, plotHeight: 240, combedHeight: 12, breaksHeight: 10 };
const LEFT = 64, RIGHT = 14;

class Timeline {
  constructor(report, d, page, onHover) {
    this.report = report;
    this.d = d;
    this.fps = page.fps;
    this.onHover = onHover;
    this.first = d.frame[0];
    this.end = d.frame[d.count - 1] + 1;  // the view is [a, b) in frame numbers
    this.a = this.first;
    this.b = this.end;
    this.hover = -1;
    this.fullHeight = false;
    this.combedTop = STRIP.plotTop + STRIP.plotHeight + 8;
    this.breaksTop = this.combedTop + STRIP.combedHeight + 4;
    this.axisTop = this.breaksTop + STRIP.breaksHeight + 4;
    this.height = this.axisTop + (this.fps ? 40 : 24);
    this.base = el('canvas', { class: 'base', tabindex: 0, 'aria-label': 'timeline of the scores' });
    this.overlay = el('canvas', { class: 'overlay' });
    this.box = el('div', { id: 'timeline' }, this.base, this.overlay);
    this.viewText = el('span', { class: 'view' });
    this.listen();
  }

  toolbar() {
    const go = el('input', { type: 'number', min: this.first, max: this.end - 1, placeholder: 'frame', 'aria-label': 'go to frame' });
    go.addEventListener('change', () => {
      const f = Math.round(Number(go.value));
      if (Number.isFinite(f)) this.show(f - 30, f + 31, f);
    });
    const full = el('input', { type: 'checkbox', id: 'full-height' });
    full.addEventListener('change', () => { this.fullHeight = full.checked; this.draw(); });
    return el('div', { class: 'toolbar' },
      el('button', { id: 'zoom-all', text: 'whole clip', onclick: () => this.show(this.first, this.end) }),
      el('button', { id: 'zoom-in', text: 'zoom in', onclick: () => this.zoom(0.5) }),
      el('button', { id: 'zoom-out', text: 'zoom out', onclick: () => this.zoom(2) }),
      el('button', { text: '◀', title: 'back', onclick: () => this.pan(-0.5) }),
      el('button', { text: '▶', title: 'on', onclick: () => this.pan(0.5) }),
      el('label', {}, 'go to ', go),
      el('label', {}, full, ' spikes at full height'),
      this.viewText);
  }

  legend() {
    return el('div', { class: 'legend' },
      ...SERIES.map((s) => el('span', { style: `--c:${s.colour}`, text: s.name })),
      el('span', { style: `--c:${CLEAN_LEVEL_COLOUR}`, text: 'clean level around the frame' }),
      el('span', { style: '--c:var(--combed)', text: 'combed frames' }),
      el('span', { style: '--c:var(--breaks)', text: 'frames that break their range\'s pattern' }),
      ...Object.entries(KIND_COLOURS).filter(([k]) => this.report.ranges.some((r) => r.kind === k))
        .map(([k, c]) => el('span', { style: `--c:${c}`, text: k })));
  }

  listen() {
    const c = this.base;
    c.addEventListener('wheel', (e) => {
      e.preventDefault();
      const factor = Math.min(4, Math.max(0.25, Math.pow(1.002, e.deltaY)));
      this.zoom(factor, this.frameAt(e.offsetX));
    }, { passive: false });
    let drag = null;
    c.addEventListener('pointerdown', (e) => {
      drag = { x: e.clientX, a: this.a, b: this.b, moved: false };
      c.setPointerCapture(e.pointerId);
    });
    c.addEventListener('pointermove', (e) => {
      if (drag) {
        const dx = e.clientX - drag.x;
        if (Math.abs(dx) > 2) drag.moved = true;
        if (drag.moved) {
          const shift = -dx * (drag.b - drag.a) / this.plotWidth();
          this.setView(drag.a + shift, drag.b + shift);
        }
      }
      this.setHover(this.indexAt(e.offsetX));
    });
    c.addEventListener('pointerup', () => { drag = null; });
    c.addEventListener('pointerleave', () => { if (!drag) this.setHover(-1); });
    c.addEventListener('keydown', (e) => {
      const steps = { ArrowLeft: -1, ArrowRight: 1 };
      if (e.key in steps) {
        e.preventDefault();
        const i = Math.min(this.d.count - 1, Math.max(0, (this.hover < 0 ? lowerBound(this.d.frame, this.a) : this.hover) + steps[e.key]));
        const f = this.d.frame[i];
        if (f < this.a || f >= this.b) this.show(f - (this.b - this.a) / 2, f + (this.b - this.a) / 2);
        this.setHover(i);
      } else if (e.key === '+' || e.key === '=') this.zoom(0.5);
      else if (e.key === '-') this.zoom(2);
      else if (e.key === 'Home') this.show(this.first, this.end);
    });
    new ResizeObserver(() => this.draw()).observe(this.box);
  }

  plotWidth() { return Math.max(50, this.box.clientWidth - LEFT - RIGHT); }
  x(f) { return LEFT + (f - this.a) * this.plotWidth() / (this.b - this.a); }
  frameAt(px) { return this.a + (px - LEFT) * (this.b - this.a) / this.plotWidth(); }

  // The frame under the pointer: its index, or -1 off the plot.
  indexAt(px) {
    if (px < LEFT || px > LEFT + this.plotWidth()) return -1;
    const f = Math.floor(this.frameAt(px));
    const d = this.d;
    let i = lowerBound(d.frame, f);
    if (i >= d.count) i = d.count - 1;
    if (i > 0 && d.frame[i] !== f && Math.abs(d.frame[i - 1] - f) <= Math.abs(d.frame[i] - f)) --i;
    return i;
  }

  setView(a, b) {
    const minSpan = Math.min(8, this.end - this.first);
    let span = Math.max(minSpan, Math.min(b - a, this.end - this.first));
    a = Math.max(this.first, Math.min(a, this.end - span));
    this.a = a;
    this.b = a + span;
    this.draw();
  }

  show(a, b, hoverFrame) {
    this.setView(a, b);
    if (hoverFrame !== undefined) {
      const i = lowerBound(this.d.frame, hoverFrame);
      if (i < this.d.count) this.setHover(i);
    }
    this.box.scrollIntoView({ block: 'nearest' });
  }

  zoom(factor, around) {
    const at = around === undefined ? (this.a + this.b) / 2 : around;
    this.setView(at - (at - this.a) * factor, at + (this.b - at) * factor);
  }

  pan(share) {
    const shift = (this.b - this.a) * share;
    this.setView(this.a + shift, this.b + shift);
  }

  setHover(i) {
    this.hover = i;
    this.drawOverlay();
    this.onHover(i);
  }

  size(canvas) {
    const ratio = window.devicePixelRatio || 1;
    const w = this.box.clientWidth;
    if (canvas.width !== Math.round(w * ratio) || canvas.height !== Math.round(this.height * ratio)) {
      canvas.width = Math.round(w * ratio);
      canvas.height = Math.round(this.height * ratio);
      canvas.style.height = `${this.height}px`;
    }
    const g = canvas.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, w, this.height);
    return g;
  }

  draw() {
    if (!this.box.isConnected) return;
    const g = this.size(this.base);
    const d = this.d, W = this.plotWidth();
    const perFrame = W / (this.b - this.a);  // pixels a frame
    const i0 = lowerBound(d.frame, Math.floor(this.a)), i1 = lowerBound(d.frame, Math.ceil(this.b));
    const cols = this.columns(i0, i1, W);
    const top = this.scaleTop(cols, i0, i1);
    const Y = (v) => STRIP.plotTop + STRIP.plotHeight - Math.min(v, top) * STRIP.plotHeight / top;

    this.drawRanges(g);
    // Grid and the score axis.
    g.font = '11px system-ui, sans-serif';
    g.fillStyle = '#5b6475';
    g.strokeStyle = '#e6e9ef';
    g.lineWidth = 1;
    g.textAlign = 'right';
    g.textBaseline = 'middle';
    const step = niceStep(top / 5);
    for (let v = 0; v <= top; v += step) {
      const y = Math.round(Y(v)) + 0.5;
      g.beginPath(); g.moveTo(LEFT, y); g.lineTo(LEFT + W, y); g.stroke();
      g.fillText(String(v), LEFT - 6, y);
    }
    g.save();
    g.beginPath();
    g.rect(LEFT, STRIP.plotTop - 1, W, STRIP.plotHeight + 2);
    g.clip();
    if (perFrame >= 3) this.drawFrames(g, i0, i1, Y, top);
    else this.drawColumns(g, cols, Y, top);
    g.restore();
    this.drawCombing(g, cols, i0, i1, perFrame);
    this.drawAxis(g, perFrame);

    // The frames whose middle is in view.
    const shownFirst = Math.ceil(this.a - 0.5), shownLast = Math.ceil(this.b - 0.5) - 1;
    this.base.dataset.viewFirst = shownFirst;
    this.base.dataset.viewLast = shownLast;
    this.base.dataset.scoreTop = top;
    this.base.dataset.viewA = this.a;
    this.base.dataset.viewB = this.b;
    this.base.dataset.plotLeft = LEFT;
    this.base.dataset.plotWidth = W;
    this.viewText.textContent = `frames ${shownFirst}-${shownLast} (${shownLast - shownFirst + 1})` +
      (this.fps ? ` · ${timeText(shownFirst, this.fps)} – ${timeText(shownLast + 1, this.fps)}` : '');
    this.drawOverlay();
  }

  // Each pixel column's least and most of every series, and its combed and pattern-breaking frames.
  columns(i0, i1, W) {
    const d = this.d;
    const n = Math.max(1, Math.floor(W));
    const cols = { n, min: SERIES.map(() => new Float64Array(n).fill(Infinity)), max: SERIES.map(() => new Float64Array(n).fill(-1)),
      clean: new Float64Array(n).fill(-1), frames: new Uint32Array(n), combed: new Uint32Array(n), breaks: new Uint32Array(n) };
    const scale = n / (this.b - this.a);
    const series = SERIES.map((s) => d[s.key]);
    for (let i = i0; i < i1; ++i) {
      const c = Math.floor((d.frame[i] - this.a) * scale);
      if (c < 0 || c >= n) continue;
      for (let s = 0; s < series.length; ++s) {
        const v = series[s][i];
        if (v < cols.min[s][c]) cols.min[s][c] = v;
        if (v > cols.max[s][c]) cols.max[s][c] = v;
      }
      if (d.clean[i] > cols.clean[c]) cols.clean[c] = d.clean[i];
      cols.frames[c]++;
      if (d.flags[i] & FLAG.combed) cols.combed[c]++;
      if (d.flags[i] & FLAG.breaks) cols.breaks[c]++;
    }
    return cols;
  }

  // The top of the score axis: high enough for nearly every column, so that
  // one spike does not flatten the rest (it is drawn clipped, with a mark).
  scaleTop(cols) {
    const highs = [];
    for (let c = 0; c < cols.n; ++c) if (cols.frames[c]) highs.push(Math.max(cols.max[0][c], cols.max[1][c], cols.clean[c]));
    if (!highs.length) return 10;
    highs.sort((p, q) => p - q);
    const most = highs[highs.length - 1];
    if (this.fullHeight) return Math.max(10, most);
    const usual = highs[Math.min(highs.length - 1, Math.floor(highs.length * 0.98))];
    return Math.max(10, Math.min(most, usual * 1.25));
  }

  drawRanges(g) {
    const W = this.plotWidth();
    g.font = '12px system-ui, sans-serif';
    g.textBaseline = 'middle';
    g.textAlign = 'left';
    for (const r of this.report.ranges) {
      if (r.last + 1 <= this.a || r.first >= this.b) continue;
      const x0 = Math.max(LEFT, this.x(r.first)), x1 = Math.min(LEFT + W, this.x(r.last + 1));
      g.fillStyle = KIND_COLOURS[r.kind] || '#fff';
      g.fillRect(x0, STRIP.rangesTop, Math.max(1, x1 - x0), STRIP.rangesHeight);
      // A line between ranges, so that two ranges of one kind stay two.
      g.fillStyle = '#ffffff';
      if (r.first > this.a) g.fillRect(Math.round(x0), STRIP.rangesTop, 1, STRIP.rangesHeight);
      const label = rangeLabel(r);
      if (x1 - x0 > 24) {
        g.save();
        g.beginPath(); g.rect(x0, STRIP.rangesTop, x1 - x0, STRIP.rangesHeight); g.clip();
        g.fillStyle = '#1d2330';
        g.fillText(label, x0 + 5, STRIP.rangesTop + STRIP.rangesHeight / 2);
        g.restore();
      }
      // The range's own tint behind the plot.
      g.fillStyle = (KIND_COLOURS[r.kind] || '#ffffff') + '40';
      g.fillRect(x0, STRIP.plotTop, Math.max(1, x1 - x0), STRIP.plotHeight);
    }
  }

  // Many frames a column: each series as a light band from its least to its
  // most, edged by lines, so that every series stays seen through the others.
  drawColumns(g, cols, Y, top) {
    for (let s = SERIES.length - 1; s >= 0; --s) {
      g.globalAlpha = 0.22;
      g.strokeStyle = SERIES[s].colour;
      g.beginPath();
      for (let c = 0; c < cols.n; ++c) {
        if (!cols.frames[c]) continue;
        g.moveTo(LEFT + c + 0.5, Y(cols.max[s][c]));
        g.lineTo(LEFT + c + 0.5, Y(cols.min[s][c]) + 1);
      }
      g.stroke();
      g.globalAlpha = 1;
      for (const edge of [cols.max[s], cols.min[s]]) {
        g.beginPath();
        let pen = false;
        for (let c = 0; c < cols.n; ++c) {
          if (!cols.frames[c]) { pen = false; continue; }
          const y = Y(edge[c]);
          if (pen) g.lineTo(LEFT + c + 0.5, y); else g.moveTo(LEFT + c + 0.5, y);
          pen = true;
        }
        g.stroke();
      }
      for (let c = 0; c < cols.n; ++c) if (cols.frames[c] && cols.max[s][c] > top) this.clipMark(g, LEFT + c + 0.5, SERIES[s].colour);
    }
    g.strokeStyle = CLEAN_LEVEL_COLOUR;
    g.setLineDash([4, 3]);
    g.beginPath();
    let pen = false;
    for (let c = 0; c < cols.n; ++c) {
      if (!cols.frames[c]) { pen = false; continue; }
      const y = Y(cols.clean[c]);
      if (pen) g.lineTo(LEFT + c + 0.5, y); else g.moveTo(LEFT + c + 0.5, y);
      pen = true;
    }
    g.stroke();
    g.setLineDash([]);
  }

  drawFrames(g, i0, i1, Y, top) {
    const d = this.d;
    const w = this.plotWidth() / (this.b - this.a);
    const lo = Math.max(0, i0 - 1), hi = Math.min(d.count, i1 + 1);
    const line = (values, colour, dash) => {
      g.strokeStyle = colour;
      g.lineWidth = 1.5;
      g.setLineDash(dash || []);
      g.beginPath();
      for (let i = lo; i < hi; ++i) {
        const x = this.x(d.frame[i] + 0.5), y = Y(values[i]);
        if (i > lo && d.frame[i] === d.frame[i - 1] + 1) g.lineTo(x, y); else g.moveTo(x, y);
      }
      g.stroke();
      g.setLineDash([]);
    };
    line(d.clean, CLEAN_LEVEL_COLOUR, [4, 3]);
    for (let s = SERIES.length - 1; s >= 0; --s) {
      const values = d[SERIES[s].key];
      line(values, SERIES[s].colour);
      if (w >= 6) {
        g.fillStyle = SERIES[s].colour;
        for (let i = lo; i < hi; ++i) {
          g.beginPath();
          g.arc(this.x(d.frame[i] + 0.5), Y(values[i]), 2.5, 0, 2 * Math.PI);
          g.fill();
        }
      }
      for (let i = lo; i < hi; ++i) if (values[i] > top) this.clipMark(g, this.x(d.frame[i] + 0.5), SERIES[s].colour);
    }
    g.lineWidth = 1;
  }

  clipMark(g, x, colour) {
    g.fillStyle = colour;
    g.beginPath();
    g.moveTo(x - 3, STRIP.plotTop + 5);
    g.lineTo(x + 3, STRIP.plotTop + 5);
    g.lineTo(x, STRIP.plotTop);
    g.fill();
  }

  // Combed frames, and the frames that break their range's pattern, in strips under the plot.
  drawCombing(g, cols, i0, i1, perFrame) {
    const d = this.d;
    g.fillStyle = '#f1f2f5';
    g.fillRect(LEFT, this.combedTop, this.plotWidth(), STRIP.combedHeight);
    g.fillRect(LEFT, this.breaksTop, this.plotWidth(), STRIP.breaksHeight);
    if (perFrame >= 1) {
      const w = Math.max(1, perFrame - (perFrame >= 4 ? 1 : 0));
      for (let i = i0; i < i1; ++i) {
        const x = this.x(d.frame[i]);
        if (d.flags[i] & FLAG.combed) { g.fillStyle = '#c0392b'; g.fillRect(x, this.combedTop, w, STRIP.combedHeight); }
        if (d.flags[i] & FLAG.breaks) { g.fillStyle = '#e67e22'; g.fillRect(x, this.breaksTop, w, STRIP.breaksHeight); }
      }
    } else {
      // Many frames a column: the share that combs as depth of colour; any frame that breaks a pattern in full.
      for (let c = 0; c < cols.n; ++c) {
        if (!cols.frames[c]) continue;
        if (cols.combed[c]) {
          g.fillStyle = `rgba(192,57,43,${(0.15 + 0.85 * cols.combed[c] / cols.frames[c]).toFixed(3)})`;
          g.fillRect(LEFT + c, this.combedTop, 1, STRIP.combedHeight);
        }
        if (cols.breaks[c]) { g.fillStyle = '#e67e22'; g.fillRect(LEFT + c, this.breaksTop, 1, STRIP.breaksHeight); }
      }
    }
    g.fillStyle = '#5b6475';
    g.font = '10px system-ui, sans-serif';
    g.textAlign = 'right';
    g.textBaseline = 'middle';
    g.fillText('combed', LEFT - 6, this.combedTop + STRIP.combedHeight / 2);
    g.fillText('breaks', LEFT - 6, this.breaksTop + STRIP.breaksHeight / 2);
  }

  drawAxis(g, perFrame) {
    const W = this.plotWidth();
    const step = Math.max(1, niceStep(90 / perFrame));
    g.strokeStyle = '#9aa3b2';
    g.fillStyle = '#1d2330';
    g.font = '11px system-ui, sans-serif';
    g.textAlign = 'center';
    g.textBaseline = 'top';
    const y = this.axisTop;
    g.beginPath(); g.moveTo(LEFT, y + 0.5); g.lineTo(LEFT + W, y + 0.5); g.stroke();
    for (let f = Math.ceil(this.a / step) * step; f < this.b; f += step) {
      const x = Math.round(this.x(f + (perFrame >= 3 ? 0.5 : 0))) + 0.5;
      if (x < LEFT || x > LEFT + W) continue;
      g.beginPath(); g.moveTo(x, y); g.lineTo(x, y + 5); g.stroke();
      // A label at either end stays inside the plot's width.
      const label = (text, at) => {
        const half = g.measureText(text).width / 2;
        g.fillText(text, Math.min(LEFT + W - half, Math.max(LEFT + half, x)), at);
      };
      g.fillStyle = '#1d2330';
      label(String(f), y + 7);
      if (this.fps) {
        g.fillStyle = '#5b6475';
        label(timeText(f, this.fps), y + 21);
      }
    }
    g.textAlign = 'right';
    g.fillStyle = '#5b6475';
    g.fillText('frame', LEFT - 6, y + 7);
    if (this.fps) g.fillText('time', LEFT - 6, y + 21);
  }

  drawOverlay() {
    const g = this.size(this.overlay);
    if (this.hover < 0) return;
    const f = this.d.frame[this.hover];
    if (f < this.a || f >= this.b) return;
    const w = this.plotWidth() / (this.b - this.a);
    g.fillStyle = 'rgba(42,93,176,0.18)';
    g.strokeStyle = '#2a5db0';
    if (w >= 3) g.fillRect(this.x(f), STRIP.rangesTop, w, this.axisTop - STRIP.rangesTop);
    const x = Math.round(this.x(f + 0.5)) + 0.5;
    g.beginPath(); g.moveTo(x, STRIP.rangesTop); g.lineTo(x, this.axisTop); g.stroke();
  }
}

function niceStep(raw) {
  if (!(raw > 0)) return 1;
  const p = Math.pow(10, Math.floor(Math.log10(raw)));
  for (const m of [1, 2, 5, 10]) if (p * m >= raw) return Math.max(1, Math.round(p * m));
  return Math.round(p * 10);
}

// The panel under the timeline: the frame under the pointer, its ten scores and how it was judged.
function hoverPanel(report, d, page) {
  const box = el('div', { id: 'hover', 'aria-live': 'polite' });
  const empty = () => {
    box.replaceChildren(el('p', { class: 'note', text: 'Point at a frame to see its ten scores and how the report judged it (arrow keys step, the wheel zooms, dragging moves).' }));
    delete box.dataset.frame;
  };
  empty();
  const show = (i) => {
    if (i < 0) return empty();
    const f = d.frame[i];
    const k = report.ranges.findIndex((r) => r.first <= f && f <= r.last);
    const range = report.ranges[k];
    const cleanest = d.flags[i] & FLAG.cleanest;
    const names = el('tr', {}, el('th', { text: 'weave' }), ...COLUMN_NAMES.map((n, c) => el('th', { class: 'num', text: `${n} (${c})` })));
    const values = el('tr', {}, el('th', { text: 'score' }), ...COLUMN_NAMES.map((n, c) =>
      el('td', { class: `num score${c === cleanest ? ' cleanest' : ''}`, 'data-column': c, text: d.scores[c][i] })));
    const head = `frame ${f}` + (page.fps ? ` · ${timeText(f, page.fps)}` : '') +
      (range ? ` · range ${k}: frames ${range.first}-${range.last}, ${range.description}` : '');
    box.replaceChildren(el('div', { class: 'head', text: head }),
      el('table', {}, el('thead', {}, names), el('tbody', {}, values)),
      el('ul', { class: 'judgement' }, ...judgement(d, i, range).map((t) => el('li', { text: t }))));
    box.dataset.frame = f;
    box.dataset.combed = String(Boolean(d.flags[i] & FLAG.combed));
    box.dataset.cleanest = cleanest;
  };
  return { box, show };
}

// --- the pictures -----------------------------------------------------------

function picturesSection(report, d, page, counts, timeline) {
  const section = el('section', { id: 'pictures' }, el('h2', { text: 'Pictures' }));
  if (page.pictures_note) section.append(el('p', { class: page.pictures && page.pictures.length ? 'note' : 'note problem-note', text: page.pictures_note }));
  const pictures = page.pictures || [];
  const roles = [['pattern', 'its pattern'], ['worst', 'its worst combing'], ['break', 'frames that break its pattern']];
  report.ranges.forEach((r, k) => {
    const mine = pictures.filter((p) => p.range === k);
    const c = counts[k];
    if (!mine.length && !(c.breaks.length && page.clip)) return;
    const box = el('div', { class: 'range-pictures', 'data-range': k },
      el('h3', { text: `Range ${k}: frames ${r.first}-${r.last}${page.fps ? ` (${timeText(r.first, page.fps)})` : ''}, ${r.description}` }));
    for (const [role, title] of roles) {
      const these = mine.filter((p) => p.role === role).sort((p, q) => p.frame - q.frame);
      if (!these.length) continue;
      box.append(el('p', { class: 'note', text: title[0].toUpperCase() + title.slice(1) + ':' }),
        el('div', { class: `pairs ${role}` }, ...these.map((p) => pictureFigure(p, d, page, timeline))));
    }
    if (c.breaks.length) {
      const shown = mine.filter((p) => p.role === 'break').length;
      box.append(el('p', { class: 'note', text: `Frames that break the pattern (${c.breaks.length}, ${shown} shown): ${framesText(c.breaks, 60)}` }));
    }
    section.append(box);
  });
  return section;
}

function pictureFigure(p, d, page, timeline) {
  const i = lowerBound(d.frame, p.frame);
  const combed = i < d.count && d.frame[i] === p.frame && Boolean(d.flags[i] & FLAG.combed);
  const breaks = i < d.count && d.frame[i] === p.frame && Boolean(d.flags[i] & FLAG.breaks);
  const shot = (src, cls, label) => {
    const img = el('img', { src, class: cls, width: p.crop[2], height: p.crop[3], alt: label,
      'data-crop': p.crop.join(','), title: 'click: twice the size' });
    img.addEventListener('click', () => {
      const big = img.classList.toggle('big');
      img.width = p.crop[2] * (big ? 2 : 1);
      img.height = p.crop[3] * (big ? 2 : 1);
    });
    return el('div', { class: 'shot' }, img, el('div', { class: 'label', text: label }));
  };
  const go = el('button', { text: `frame ${p.frame}`, title: 'show in the timeline', onclick: () => timeline.show(p.frame - 15, p.frame + 16, p.frame) });
  const caption = el('figcaption', {}, go, page.fps ? ` · ${timeText(p.frame, page.fps)}` : '',
    combed ? el('span', { class: 'tag combed', text: 'combed' }) : el('span', { class: 'tag', text: 'clean' }),
    breaks ? el('span', { class: 'tag breaks', text: 'breaks the pattern' }) : null,
    p.worst ? el('span', { class: 'tag combed', text: 'worst combing' }) : null);
  const shots = el('div', { class: 'shots' }, shot(p.as_is, 'as-is', 'as it is'));
  if (p.fixed) shots.append(shot(p.fixed, 'fixed', `after the fix: ${p.fixed_caption}`));
  else shots.append(el('div', { class: 'label', text: p.fixed_caption }));
  return el('figure', { class: `pair${breaks ? ' breaks' : ''}`, 'data-frame': p.frame, 'data-range': p.range, 'data-role': p.role,
    'data-fixed-output': p.fixed_output ?? null }, caption, shots);
}

// --- the page ---------------------------------------------------------------

async function main() {
  const page = document.getElementById('page');
  const { report, page: info } = JSON.parse(document.getElementById('vantrice-report').textContent);
  const d = await unpackFrames(document.getElementById('vantrice-frames').textContent.trim(), report.frames_logged);
  const counts = report.ranges.map((r) => rangeCounts(d, r));
  const hover = hoverPanel(report, d, info);
  const timeline = new Timeline(report, d, info, hover.show);
  page.append(header(report, info), verdictSection(report, d, info), fixSection(report, info),
    rangesSection(report, d, info, counts, timeline),
    el('section', { id: 'scores' }, el('h2', { text: 'Timeline' }), timeline.toolbar(), timeline.box, timeline.legend(), hover.box),
    picturesSection(report, d, info, counts, timeline));
  timeline.draw();
  performance.mark('vantrice-drawn');
  document.body.dataset.drawn = 'true';
  requestAnimationFrame(() => performance.mark('vantrice-painted'));
}

main().catch((e) => {
  document.getElementById('page').prepend(el('p', { class: 'problem', text: `The report cannot be drawn: ${e.message}` }));
  console.error(e);
});

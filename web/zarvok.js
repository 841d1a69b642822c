// The page: opens archives with the tool's own code (zarvok.wasm), lists
// their sound entries, plays them and saves them. Nothing leaves the page:
// archives are read where they lie, a slice at a time (File.slice), so that
// one of several GB is never read whole.
(() => {
  'use strict';

  const kTailSize = 65535 + 22 + 20 + 56 + 1024;  // the end records, comment included
  const kChunk = 8 << 20;                          // bytes read at once while listing
  const kOverlap = 1 << 20;                        // by which those chunks overlap
  const kWholeLimit = 512 << 20;                   // the most read whole (no directory)
  const kDirectoryLimit = 64 << 20;                // the most held of a central directory
  const kMethodDeflate = 8;
  const kEntryState = { listed: 0, other: 1, needsInflate: 2 };

  // ---- The module ---------------------------------------------------------

  let wasm = null;  // its exports
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  // The three WASI calls that the C library links; only a fault writes.
  function wasiImports() {
    const kBadFile = 8;
    return {
      // No environment: the zone comes from the page (utc_offset_minutes).
      environ_sizes_get: (count, size) => {
        const view = new DataView(wasm.memory.buffer);
        view.setUint32(count, 0, true);
        view.setUint32(size, 0, true);
        return 0;
      },
      environ_get: () => 0,
      // Reached only by a failed check in the module: stop the call.
      proc_exit: (code) => {
        throw new Error(`zarvok.wasm ended with status ${code}`);
      },
      fd_close: () => kBadFile,
      fd_seek: () => kBadFile,
      fd_write: (fd, iovs, count, written) => {
        const view = new DataView(wasm.memory.buffer);
        let total = 0;
        let text = '';
        for (let i = 0; i < count; ++i) {
          const base = view.getUint32(iovs + i * 8, true);
          const length = view.getUint32(iovs + i * 8 + 4, true);
          text += decoder.decode(new Uint8Array(wasm.memory.buffer, base, length));
          total += length;
        }
        view.setUint32(written, total, true);
        console.error(text);
        return 0;
      },
    };
  }

  async function loadModule() {
    const imports = {
      wasi_snapshot_preview1: wasiImports(),
      // The listing's times on the clock of whoever looks at the page.
      zarvok: { utc_offset_minutes: (unixTime) => -new Date(unixTime * 1000).getTimezoneOffset() },
    };
    let instance;
    if (typeof kEmbeddedModule === 'string' && !/^https?:$/.test(location.protocol)) {
      // From a file on disk, where fetch is refused: the copy built into this script.
      const bytes = Uint8Array.from(atob(kEmbeddedModule), (c) => c.charCodeAt(0));
      instance = (await WebAssembly.instantiate(bytes, imports)).instance;
    } else {
      instance = (await WebAssembly.instantiateStreaming(fetch('zarvok.wasm'), imports)).instance;
    }
    wasm = instance.exports;
    wasm._initialize();
  }

  // Puts `bytes` into the module's buffer (whose place may move as it grows).
  function toBuffer(bytes) {
    const at = wasm.zv_buffer(bytes.length);
    new Uint8Array(wasm.memory.buffer, at, bytes.length).set(bytes);
  }

  // Puts the strings one after the other into the scratch area; their byte lengths.
  function toScratch(...texts) {
    const encoded = texts.map((t) => (t instanceof Uint8Array ? t : encoder.encode(t)));
    const total = encoded.reduce((n, e) => n + e.length, 0);
    const at = wasm.zv_scratch(total);
    const view = new Uint8Array(wasm.memory.buffer, at, total);
    let p = 0;
    for (const e of encoded) {
      view.set(e, p);
      p += e.length;
    }
    return encoded.map((e) => e.length);
  }

  // What the module's last call put in its text.
  function text() {
    return decoder.decode(new Uint8Array(wasm.memory.buffer, wasm.zv_text(), wasm.zv_text_length()));
  }

  function lines() {
    return text().split('\n').filter((line) => line !== '');
  }

  // ---- State ----------------------------------------------------------------

  const archives = [];  // {name, file}
  let rows = [];        // every listed entry of every archive
  let shown = [];       // rows after the filter, in the order shown
  let selected = -1;    // index into `shown`
  const checked = new Set();
  let sortKey = null;
  let sortDirection = 1;
  const problems = [];
  const page = { rows: () => rows, shown: () => shown, problems, playing: null, ready: null, timings: {} };
  window.zarvokPage = page;

  function report(more) {
    if (more.length === 0) return;
    problems.push(...more);
    const section = document.getElementById('problems');
    section.hidden = false;
    document.getElementById('problem-lines').textContent = problems.join('\n');
  }

  // ---- Reading archives -----------------------------------------------------

  async function readSlice(file, begin, end) {
    return new Uint8Array(await file.slice(begin, end).arrayBuffer());
  }

  // The bytes that deflated data inflate to, at most `limit`; `ended` when
  // the stream ended without fault.
  async function inflate(compressed, limit) {
    // A stream over bytes at hand: a File's own stream would cost a read of
    // the file for each entry.
    const source = new ReadableStream({
      start(controller) {
        controller.enqueue(compressed);
        controller.close();
      },
    });
    const reader = source.pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    const pieces = [];
    let length = 0;
    let ended = false;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) {
          ended = true;
          break;
        }
        pieces.push(value);
        length += value.length;
        if (length > limit) break;
      }
    } catch (fault) {
      // Data that stop inflating, or go on past the stream's end, are damage,
      // unless every byte the entry declares came first.
      ended = length === limit - 1;
    }
    if (!ended) reader.cancel().catch(() => {});
    const bytes = new Uint8Array(Math.min(length, limit));
    let p = 0;
    for (const piece of pieces) {
      const take = Math.min(piece.length, bytes.length - p);
      bytes.set(piece.subarray(0, take), p);
      p += take;
      if (p === bytes.length) break;
    }
    return { bytes, ended };
  }

  function windowsRules() {
    const platform = (navigator.userAgentData && navigator.userAgentData.platform) || navigator.platform || '';
    return /^win/i.test(platform) ? 1 : 0;
  }

  async function openArchive(file) {
    const name = file.name;
    const size = file.size;
    const [nameLength] = toScratch(name);
    const head = await readSlice(file, 0, Math.min(size, 2));
    if (head.length < 2 || head[0] !== 0x50 || head[1] !== 0x4b) {
      toScratch(name);
      wasm.zv_archive_words(nameLength, 0, size, 0);
      report(lines());
      return;
    }
    toScratch(name);
    wasm.zv_start(nameLength, windowsRules());
    const tailOffset = Math.max(0, size - kTailSize);
    toBuffer(await readSlice(file, tailOffset, size));
    const start = wasm.zv_directory_start(size - tailOffset, tailOffset, size);
    let state = 1;
    if (start >= 0 && size - start <= kDirectoryLimit) {
      toBuffer(await readSlice(file, start, size));
      state = wasm.zv_open_directory(size - start, start, size);
    }
    let whole = false;
    if (state !== 0) {
      if (size > kWholeLimit) {
        toScratch(name);
        wasm.zv_archive_words(nameLength, 1, size, 0);
        report(lines());
        return;
      }
      toScratch(name);
      wasm.zv_start(nameLength, windowsRules());
      toBuffer(await readSlice(file, 0, size));
      wasm.zv_open_whole(size);
      whole = true;
      wasm.zv_archive_text();
      report(lines());
    }
    const archive = { name, file, readWhole: whole };
    archives.push(archive);
    const count = wasm.zv_count();
    const listed = new Array(count);
    // The file is read in chunks that overlap by more than most entries
    // need, the next one while the module works on this one; an entry that
    // fits in none is read alone.
    const step = page.chunkSize || kChunk;
    const overlap = Math.min(step, kOverlap);
    const chunkAt = (k) => {
      const begin = k * step;
      return { k, begin, bytes: readSlice(file, begin, Math.min(size, begin + step + overlap)) };
    };
    let chunk = null;
    let next = null;
    for (let i = 0; i < count; ++i) {
      let entryState;
      if (whole) {
        entryState = wasm.zv_locate(i, 0, 0);
      } else {
        const begin = wasm.zv_need_begin(i);
        const end = wasm.zv_need_end(i);
        const k = Math.floor(begin / step);
        if (end - k * step > step + overlap) {
          const alone = end - begin > kWholeLimit ? new Uint8Array(0) : await readSlice(file, begin, end);
          toBuffer(alone);
          entryState = wasm.zv_locate(i, begin, alone.length);
          chunk = null;  // the module's buffer holds another part now
        } else {
          if (!chunk || chunk.k !== k) {
            chunk = next && next.k === k ? next : chunkAt(k);
            chunk.bytes = await chunk.bytes;
            next = (k + 1) * step < size ? chunkAt(k + 1) : null;
            toBuffer(chunk.bytes);
          }
          entryState = wasm.zv_locate(i, chunk.begin, chunk.bytes.length);
        }
      }
      if (entryState === kEntryState.needsInflate) {
        // The browser inflates it, from the bytes read already; the module lists it.
        const offset = wasm.zv_data_offset(i);
        const stored = wasm.zv_stored_size(i);
        const compressed = whole || !chunk ? await readSlice(file, offset, offset + stored)
          : chunk.bytes.subarray(offset - chunk.begin, offset - chunk.begin + stored);
        const { bytes, ended } = await inflate(compressed, wasm.zv_size(i) + 1);
        const at = wasm.zv_inflated_buffer(bytes.length);
        new Uint8Array(wasm.memory.buffer, at, bytes.length).set(bytes);
        entryState = wasm.zv_inflated(i, bytes.length, ended ? 1 : 0);
      }
      listed[i] = entryState;
    }
    for (let i = 0; i < count; ++i) {
      if (wasm.zv_entry_text(i, 1) > 0) report(lines());
      if (listed[i] !== kEntryState.listed) continue;
      wasm.zv_entry_text(i, 0);
      const line = text();
      const row = JSON.parse(line);
      row.line = line;
      row.archiveRef = archive;
      row.dataOffset = wasm.zv_data_offset(i);
      row.storedSize = wasm.zv_stored_size(i);
      row.methodNumber = wasm.zv_method(i);
      row.crc32 = wasm.zv_recorded_crc32(i);
      row.sound = row.kind === 'sound';
      row.nameBytes = encoder.encode(row.name);
      row.folded = row.name.toLowerCase();
      rows.push(row);
    }
  }

  // A loose sound entry, converted as `zarvok -c` does.
  async function openLoose(file) {
    const bytes = await readSlice(file, 0, file.size);
    const item = document.createElement('li');
    const label = document.createElement('span');
    label.textContent = file.name + ' ';
    item.append(label);
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = 'Download converted';
    button.addEventListener('click', () => {
      const made = makeFile(bytes, file.name, true);
      if (made) download(made.bytes, made.outputName.split('/').pop());
    });
    item.append(button);
    document.getElementById('loose-list').append(item);
    document.getElementById('loose').hidden = false;
  }

  async function openFiles(files) {
    const started = performance.now();
    const list = Array.from(files);
    for (const file of list) {
      try {
        const head = await readSlice(file, 0, Math.min(file.size, 2));
        if (!/\.iwd$/i.test(file.name) && head[0] === 0x01) {
          await openLoose(file);
        } else {
          await openArchive(file);
        }
      } catch (fault) {
        // The file could not be read, or the module stopped halfway (out of
        // memory): a fresh module takes the next file, and this one is named.
        await loadModule();
        const lengths = toScratch(file.name, String(fault && fault.message));
        wasm.zv_archive_words(lengths[0], 2, file.size, lengths[1]);
        report(lines());
      }
    }
    applyFilter();
    page.timings.open = performance.now() - started;
    document.body.dataset.opened = String(Number(document.body.dataset.opened || 0) + 1);
  }

  // ---- Entry bytes and files ------------------------------------------------

  // Each read of a File costs the browser a few milliseconds whatever its
  // length: the bytes of entries that lie one after the other (as a save
  // takes them) are read a window at a time.
  const kReadWindow = 32 << 20;

  async function storedBytes(row) {
    const archive = row.archiveRef;
    const begin = row.dataOffset;
    const end = begin + row.storedSize;
    const cached = archive.window;
    if (cached && begin >= cached.begin && end <= cached.begin + cached.bytes.length) {
      return cached.bytes.subarray(begin - cached.begin, end - cached.begin);
    }
    if (row.storedSize >= kReadWindow / 4) return readSlice(archive.file, begin, end);
    const windowEnd = Math.min(archive.file.size, begin + kReadWindow);
    archive.window = { begin, bytes: await readSlice(archive.file, begin, windowEnd) };
    return archive.window.bytes.subarray(0, row.storedSize);
  }

  async function entryData(row) {
    const file = row.archiveRef.file;
    let bytes;
    if (row.methodNumber === kMethodDeflate) {
      bytes = (await inflate(await storedBytes(row), row.size + 1)).bytes;
      bytes = bytes.subarray(0, row.size);
    } else {
      bytes = await storedBytes(row);
    }
    toBuffer(bytes);
    const lengths = toScratch(row.archive, row.name);
    if (!wasm.zv_check_crc32(bytes.length, row.crc32, lengths[0], lengths[1])) report(lines());
    return bytes;
  }

  // The sound file the tool writes for `data`, or null when it writes none.
  // With `view`, its bytes are left in the module's memory, good until the
  // next call into it.
  function makeFile(data, name, loose, pcm = document.getElementById('pcm').checked, view = false) {
    toBuffer(data);
    return makeFileOfBuffer(data.length, name, loose, pcm, view);
  }

  // makeFile for the `length` bytes that the module's buffer holds already.
  function makeFileOfBuffer(length, name, loose, pcm = document.getElementById('pcm').checked, view = false) {
    const [nameLength] = toScratch(name);
    const outcome = wasm.zv_make_file(length, pcm ? 1 : 0, nameLength, loose ? 1 : 0);
    report(lines());
    if (outcome === 2) return null;
    const inModule = new Uint8Array(wasm.memory.buffer, wasm.zv_file(), wasm.zv_file_length());
    if (view) return { bytes: inModule };
    const bytes = inModule.slice();
    toScratch(name);
    wasm.zv_output_name(nameLength);
    const outputName = text();
    // The CRC-32 of the file, for a ZIP, from the module while it holds the file.
    return { bytes, outputName, crc32: () => wasm.zv_file_crc32() };
  }

  async function rowFile(row, pcm, view = false) {
    // The entry's check has left its bytes in the module's buffer.
    const data = await entryData(row);
    return makeFileOfBuffer(data.length, row.name, false, pcm, view);
  }

  function download(bytes, name) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'audio/wav' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  // ---- The table ------------------------------------------------------------

  const rowHeight = 28;
  const rowsBox = document.getElementById('rows');
  const spacer = document.getElementById('spacer');
  const filterBox = document.getElementById('filter');

  function minutes(seconds) {
    if (seconds === null || seconds === undefined) return '-';
    const ms = Math.round(seconds * 1000);
    const m = Math.floor(ms / 60000);
    const s = Math.floor(ms / 1000) % 60;
    return `${m}:${String(s).padStart(2, '0')}.${String(ms % 1000).padStart(3, '0')}`;
  }

  function hours(seconds) {
    const whole = Math.round(seconds);
    const h = Math.floor(whole / 3600);
    const m = Math.floor(whole / 60) % 60;
    return `${h}:${String(m).padStart(2, '0')}:${String(whole % 60).padStart(2, '0')}`;
  }

  function groupedNumber(n) {
    return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  }

  function bytesText(n) {
    if (n < 1024) return `${n} B`;
    if (n < 1 << 20) return `${(n / 1024).toFixed(1)} KiB`;
    if (n < 1 << 30) return `${(n / (1 << 20)).toFixed(1)} MiB`;
    return `${(n / (1 << 30)).toFixed(2)} GiB`;
  }

  // A pattern by the tool's rules when the text holds one of its characters,
  // else plain text found anywhere in the name, case ignored.
  function matcher(query) {
    if (query === '') return () => true;
    if (/[*?[]/.test(query)) {
      const pattern = encoder.encode(query);
      return (row) => {
        const [patternLength, nameLength] = toScratch(pattern, row.nameBytes);
        return wasm.zv_matches(patternLength, nameLength) === 1;
      };
    }
    const folded = query.toLowerCase();
    return (row) => row.folded.includes(folded);
  }

  function compare(a, b) {
    const key = sortKey;
    let x = a[key];
    let y = b[key];
    if (key === 'date') {
      x = `${a.date || ''} ${a.time || ''}`;
      y = `${b.date || ''} ${b.time || ''}`;
    }
    if (x === null || x === undefined) x = -Infinity;
    if (y === null || y === undefined) y = -Infinity;
    if (typeof x === 'string' && typeof y === 'string') return x < y ? -1 : x > y ? 1 : 0;
    return x < y ? -1 : x > y ? 1 : 0;
  }

  function applyFilter() {
    const take = matcher(filterBox.value);
    const current = shown[selected];
    shown = rows.filter(take);
    if (sortKey) shown.sort((a, b) => compare(a, b) * sortDirection);
    selected = current ? shown.indexOf(current) : -1;
    spacer.style.height = `${shown.length * rowHeight}px`;
    let size = 0;
    let seconds = 0;
    let sounds = 0;
    for (const row of shown) {
      if (!row.sound) continue;
      ++sounds;
      size += row.size;
      seconds += row.duration || 0;
    }
    const passed = shown.length - sounds;
    document.getElementById('totals').textContent =
      `${groupedNumber(sounds)} sound ${sounds === 1 ? 'entry' : 'entries'}, ` +
      `${groupedNumber(size)} bytes (${bytesText(size)}), ${hours(seconds)}` +
      (passed > 0 ? `; ${groupedNumber(passed)} passed over` : '');
    document.getElementById('save-shown').disabled = sounds === 0;
    document.getElementById('save-checked').disabled = checked.size === 0;
    render(true);
  }

  function cell(className, content) {
    const span = document.createElement('span');
    span.className = className;
    span.textContent = content;
    return span;
  }

  function smallButton(className, label, title) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = className;
    button.textContent = label;
    button.title = title;
    return button;
  }

  // Only the rows in view are in the document; a row that stays in view
  // while scrolling is kept as it is.
  const live = new Map();  // index in `shown` to its element

  function makeRow(i) {
    const row = shown[i];
    const line = document.createElement('div');
    line.className = 'row' + (row.sound ? '' : ' passed');
    line.style.top = `${i * rowHeight}px`;
    line.dataset.index = String(i);
    line.setAttribute('role', 'row');
    line.row = row;
    const check = document.createElement('span');
    check.className = 'c-check';
    if (row.sound) {
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.checked = checked.has(row);
      box.className = 'check';
      check.append(box);
    }
    line.append(check);
    const play = document.createElement('span');
    play.className = 'c-play';
    if (row.sound) play.append(smallButton('play', '▶', 'Play'));
    line.append(play);
    const name = cell('c-name', row.name);
    // With several archives open, each row says which one it is of.
    if (archives.length > 1) name.prepend(cell('archive', `${row.archive}: `));
    name.title = row.sound ? row.name : `${row.name}: passed over: ${row.reason}`;
    if (!row.sound) name.append(cell('reason', ` (passed over: ${row.reason})`));
    line.append(name);
    line.append(cell('c-rate', row.sound ? String(row.rate) : '-'));
    line.append(cell('c-channels', row.sound ? String(row.channels) : '-'));
    line.append(cell('c-duration', minutes(row.duration)));
    line.append(cell('c-size', groupedNumber(row.size)));
    line.append(cell('c-date', row.date ? `${row.date} ${row.time}` : '-'));
    const take = document.createElement('span');
    take.className = 'c-take';
    if (row.sound) take.append(smallButton('take', 'Download', 'Download its WAVE file'));
    line.append(take);
    return line;
  }

  function render(anew = false) {
    const first = Math.max(0, Math.floor(rowsBox.scrollTop / rowHeight) - 5);
    const last = Math.min(shown.length, first + Math.ceil(rowsBox.clientHeight / rowHeight) + 10);
    for (const [i, line] of live) {
      if (anew || i < first || i >= last || line.row !== shown[i]) {
        line.remove();
        live.delete(i);
      }
    }
    const fragment = document.createDocumentFragment();
    for (let i = first; i < last; ++i) {
      let line = live.get(i);
      if (!line) {
        line = makeRow(i);
        live.set(i, line);
        fragment.append(line);
      }
      line.classList.toggle('selected', i === selected);
    }
    rowsBox.append(fragment);
  }

  function select(i) {
    if (shown.length === 0) return;
    selected = Math.max(0, Math.min(shown.length - 1, i));
    const top = selected * rowHeight;
    if (top < rowsBox.scrollTop) rowsBox.scrollTop = top;
    if (top + rowHeight > rowsBox.scrollTop + rowsBox.clientHeight) {
      rowsBox.scrollTop = top + rowHeight - rowsBox.clientHeight;
    }
    render();
  }

  rowsBox.addEventListener('scroll', () => requestAnimationFrame(render));
  filterBox.addEventListener('input', applyFilter);

  rowsBox.addEventListener('click', (event) => {
    const line = event.target.closest('.row');
    if (!line) return;
    const i = Number(line.dataset.index);
    const row = shown[i];
    if (event.target.classList.contains('check')) {
      if (event.target.checked) checked.add(row);
      else checked.delete(row);
      document.getElementById('save-checked').disabled = checked.size === 0;
      return;
    }
    selected = i;
    if (event.target.classList.contains('play')) play(row);
    if (event.target.classList.contains('take')) takeOne(row);
    render();
    rowsBox.focus({ preventScroll: true });
  });

  rowsBox.addEventListener('keydown', (event) => {
    if (event.key === 'ArrowDown') select(selected + 1);
    else if (event.key === 'ArrowUp') select(selected - 1);
    else if (event.key === ' ' && shown[selected]) {
      if (player.row === shown[selected] && player.source) pause();
      else play(shown[selected]);
    } else return;
    event.preventDefault();
  });

  for (const header of document.querySelectorAll('.head button[data-sort]')) {
    header.addEventListener('click', () => {
      const key = header.dataset.sort;
      sortDirection = sortKey === key ? -sortDirection : 1;
      sortKey = key;
      for (const other of document.querySelectorAll('.head button[data-sort]')) {
        other.removeAttribute('aria-sort');
      }
      header.setAttribute('aria-sort', sortDirection > 0 ? 'ascending' : 'descending');
      applyFilter();
    });
  }

  document.getElementById('check-all').addEventListener('change', (event) => {
    for (const row of shown) {
      if (!row.sound) continue;
      if (event.target.checked) checked.add(row);
      else checked.delete(row);
    }
    applyFilter();
  });

  // ---- Playing ---------------------------------------------------------------

  const player = { context: null, buffer: null, source: null, row: null, startedAt: 0, offset: 0, peaks: null };
  const canvas = document.getElementById('waveform');

  // The samples of a 16-bit PCM WAVE file (44-byte header) as an AudioBuffer.
  function audioBufferOf(file) {
    const view = new DataView(file.buffer, file.byteOffset, file.byteLength);
    const channels = view.getUint16(22, true);
    const rate = view.getUint32(24, true);
    const frames = Math.floor((file.byteLength - 44) / (2 * channels));
    const buffer = player.context.createBuffer(channels, Math.max(1, frames), Math.max(3000, Math.min(768000, rate)));
    // The samples are little-endian, as every browser's typed arrays are.
    const aligned = file.byteOffset % 2 === 0 ? file : file.slice();
    const samples = new Int16Array(aligned.buffer, aligned.byteOffset + 44, frames * channels);
    const scale = 1 / 32768;
    if (channels === 2) {
      const left = buffer.getChannelData(0);
      const right = buffer.getChannelData(1);
      for (let f = 0, p = 0; f < frames; ++f, p += 2) {
        left[f] = samples[p] * scale;
        right[f] = samples[p + 1] * scale;
      }
      return buffer;
    }
    for (let c = 0; c < channels; ++c) {
      const out = buffer.getChannelData(c);
      for (let f = 0, p = c; f < frames; ++f, p += channels) out[f] = samples[p] * scale;
    }
    return buffer;
  }

  function peaksOf(buffer, width) {
    const peaks = [];
    for (let c = 0; c < buffer.numberOfChannels; ++c) {
      const data = buffer.getChannelData(c);
      const step = data.length / width;
      const lane = new Float32Array(width * 2);
      for (let x = 0; x < width; ++x) {
        let low = 0;
        let high = 0;
        const end = Math.min(data.length, Math.floor((x + 1) * step));
        for (let i = Math.floor(x * step); i < end; ++i) {
          const v = data[i];
          if (v < low) low = v;
          if (v > high) high = v;
        }
        lane[2 * x] = low;
        lane[2 * x + 1] = high;
      }
      peaks.push(lane);
    }
    return peaks;
  }

  function position() {
    if (!player.buffer) return 0;
    const t = player.source ? player.context.currentTime - player.startedAt + player.offset : player.offset;
    return Math.min(t, player.buffer.duration);
  }

  function drawWaveform() {
    const g = canvas.getContext('2d');
    const { width, height } = canvas;
    g.clearRect(0, 0, width, height);
    if (!player.peaks) return;
    const lanes = player.peaks.length;
    const laneHeight = height / lanes;
    const at = player.buffer.duration > 0 ? position() / player.buffer.duration : 0;
    for (let c = 0; c < lanes; ++c) {
      const lane = player.peaks[c];
      const middle = laneHeight * (c + 0.5);
      for (let x = 0; x < width; ++x) {
        g.fillStyle = x / width < at ? '#2a6df4' : '#9db4dc';
        const top = middle - lane[2 * x + 1] * laneHeight * 0.48;
        const bottom = middle - lane[2 * x] * laneHeight * 0.48;
        g.fillRect(x, top, 1, Math.max(1, bottom - top));
      }
    }
    g.fillStyle = '#1d2228';
    g.fillRect(Math.round(at * width), 0, 2, height);
    const now = document.getElementById('now-time');
    now.textContent = `${minutes(position())} / ${minutes(player.buffer.duration)}`;
  }

  function tick() {
    drawWaveform();
    if (player.source) requestAnimationFrame(tick);
  }

  function startAt(offset) {
    stopSource();
    const source = player.context.createBufferSource();
    source.buffer = player.buffer;
    source.connect(player.context.destination);
    source.onended = () => {
      if (player.source !== source) return;
      player.source = null;
      player.offset = player.buffer.duration;
      document.getElementById('play-pause').textContent = 'Play';
      drawWaveform();
    };
    player.offset = Math.max(0, Math.min(offset, player.buffer.duration));
    player.startedAt = player.context.currentTime;
    source.start(0, player.offset);
    player.source = source;
    document.getElementById('play-pause').textContent = 'Pause';
    requestAnimationFrame(tick);
  }

  function stopSource() {
    if (!player.source) return;
    const source = player.source;
    player.source = null;
    source.stop();
  }

  function pause() {
    if (!player.source) return;
    player.offset = position();
    stopSource();
    document.getElementById('play-pause').textContent = 'Play';
    drawWaveform();
  }

  async function play(row) {
    const started = performance.now();
    if (!player.context) player.context = new AudioContext();
    if (player.context.state === 'suspended') player.context.resume().catch(() => {});
    const made = await rowFile(row, true, true);
    if (!made) return;
    stopSource();
    player.buffer = audioBufferOf(made.bytes);
    page.timings.decode = performance.now() - started;
    player.row = row;
    document.getElementById('player').hidden = false;
    // As many columns as the screen has pixels across the drawing.
    canvas.width = Math.max(300, Math.round(canvas.clientWidth * (window.devicePixelRatio || 1)));
    player.peaks = peaksOf(player.buffer, canvas.width);
    page.playing = player;
    document.getElementById('player').hidden = false;
    document.getElementById('now-name').textContent = row.name;
    startAt(0);
  }

  document.getElementById('play-pause').addEventListener('click', () => {
    if (!player.buffer) return;
    if (player.source) pause();
    else startAt(player.offset >= player.buffer.duration ? 0 : player.offset);
  });

  canvas.addEventListener('click', (event) => {
    if (!player.buffer) return;
    const box = canvas.getBoundingClientRect();
    const at = ((event.clientX - box.left) / box.width) * player.buffer.duration;
    if (player.source) startAt(at);
    else {
      player.offset = at;
      drawWaveform();
    }
  });

  // ---- Taking ----------------------------------------------------------------

  async function takeOne(row) {
    const made = await rowFile(row);
    if (made) download(made.bytes, made.outputName.split('/').pop());
  }

  function dosTime(row) {
    const [y, mo, d] = (row.date || '1980-01-01').split('-').map(Number);
    const [h, mi, s] = (row.time || '00:00:00').split(':').map(Number);
    return { date: ((y - 1980) << 9) | (mo << 5) | d, time: (h << 11) | (mi << 5) | (s >> 1) };
  }

  // A ZIP archive of stored entries, written piece by piece to `sink`
  // (a writable stream of the File System Access API, or parts of a Blob).
  class StoredZip {
    constructor(write) {
      this.write = write;
      this.offset = 0;
      this.central = [];
      this.count = 0;
    }

    async add(name, bytes, crc32, when) {
      const nameBytes = encoder.encode(name);
      const big = this.offset >= 0xffffffff;
      const local = new DataView(new ArrayBuffer(30));
      local.setUint32(0, 0x04034b50, true);
      local.setUint16(4, 20, true);
      local.setUint16(6, 1 << 11, true);  // the name is UTF-8
      local.setUint16(8, 0, true);
      local.setUint16(10, when.time, true);
      local.setUint16(12, when.date, true);
      local.setUint32(14, crc32, true);
      local.setUint32(18, bytes.length, true);
      local.setUint32(22, bytes.length, true);
      local.setUint16(26, nameBytes.length, true);
      local.setUint16(28, 0, true);
      await this.write(new Uint8Array(local.buffer));
      await this.write(nameBytes);
      await this.write(bytes);
      const extra = big ? new DataView(new ArrayBuffer(12)) : null;
      if (extra) {
        extra.setUint16(0, 1, true);
        extra.setUint16(2, 8, true);
        extra.setBigUint64(4, BigInt(this.offset), true);
      }
      const record = new DataView(new ArrayBuffer(46));
      record.setUint32(0, 0x02014b50, true);
      record.setUint16(4, big ? 45 : 20, true);
      record.setUint16(6, big ? 45 : 20, true);
      record.setUint16(8, 1 << 11, true);
      record.setUint16(12, when.time, true);
      record.setUint16(14, when.date, true);
      record.setUint32(16, crc32, true);
      record.setUint32(20, bytes.length, true);
      record.setUint32(24, bytes.length, true);
      record.setUint16(28, nameBytes.length, true);
      record.setUint16(30, extra ? 12 : 0, true);
      record.setUint32(42, big ? 0xffffffff : this.offset, true);
      this.central.push(new Uint8Array(record.buffer), nameBytes);
      if (extra) this.central.push(new Uint8Array(extra.buffer));
      this.offset += 30 + nameBytes.length + bytes.length;
      ++this.count;
    }

    async finish() {
      const start = this.offset;
      let size = 0;
      for (const piece of this.central) {
        await this.write(piece);
        size += piece.length;
      }
      const wide = start >= 0xffffffff || this.count >= 0xffff;
      if (wide) {
        const record = new DataView(new ArrayBuffer(56 + 20));
        record.setUint32(0, 0x06064b50, true);
        record.setBigUint64(4, 44n, true);
        record.setUint16(12, 45, true);
        record.setUint16(14, 45, true);
        record.setBigUint64(24, BigInt(this.count), true);
        record.setBigUint64(32, BigInt(this.count), true);
        record.setBigUint64(40, BigInt(size), true);
        record.setBigUint64(48, BigInt(start), true);
        record.setUint32(56, 0x07064b50, true);
        record.setBigUint64(64, BigInt(start + size), true);
        record.setUint32(72, 1, true);
        await this.write(new Uint8Array(record.buffer));
      }
      const end = new DataView(new ArrayBuffer(22));
      end.setUint32(0, 0x06054b50, true);
      end.setUint16(8, wide ? 0xffff : this.count, true);
      end.setUint16(10, wide ? 0xffff : this.count, true);
      end.setUint32(12, wide ? 0xffffffff : size, true);
      end.setUint32(16, wide ? 0xffffffff : start, true);
      await this.write(new Uint8Array(end.buffer));
    }
  }

  // The files the tool would write for `list`; a later entry of one output
  // name replaces an earlier one, as on the disk.
  function lastOfEachName(list) {
    const byName = new Map();
    for (const row of list) {
      if (!row.sound) continue;
      toScratch(row.name);
      wasm.zv_output_name(row.nameBytes.length);
      const name = text();
      byName.delete(name);
      byName.set(name, row);
    }
    return byName;
  }

  async function saveMany(list) {
    try {
      await saveInOrder(list);
    } finally {
      for (const archive of archives) archive.window = null;  // what the reads held
      document.body.dataset.saved = String(Number(document.body.dataset.saved || 0) + 1);
    }
  }

  async function saveInOrder(list) {
    const started = performance.now();
    // In the order of the archives and of their bytes, as the tool writes them.
    const order = list.slice().sort((a, b) =>
      archives.indexOf(a.archiveRef) - archives.indexOf(b.archiveRef) || a.dataOffset - b.dataOffset);
    const files = lastOfEachName(order);
    if (files.size === 0) return;
    if (window.showDirectoryPicker && !document.getElementById('as-zip').checked) {
      let folder = null;
      try {
        folder = await window.showDirectoryPicker({ mode: 'readwrite' });
      } catch (cancelled) {
        return;
      }
      for (const [name, row] of files) {
        const made = await rowFile(row);
        if (!made) continue;
        const parts = name.split('/');
        let directory = folder;
        try {
          for (const part of parts.slice(0, -1)) directory = await directory.getDirectoryHandle(part, { create: true });
          const handle = await directory.getFileHandle(parts[parts.length - 1], { create: true });
          const writable = await handle.createWritable();
          await writable.write(made.bytes);
          await writable.close();
        } catch (fault) {
          report([`zarvok: ${row.archive}: ${row.name}: cannot be written: ${fault.message}`]);
        }
      }
      return;
    }
    const zipName = archives.length === 1 ? archives[0].name.replace(/\.iwd$/i, '') + '-sounds.zip' : 'sounds.zip';
    // Where the browser lets a page write a file as it goes, the ZIP never
    // stands whole in memory; elsewhere it is a Blob of its pieces.
    let writable = null;
    if (window.showSaveFilePicker && !page.zipToBlob) {
      try {
        const handle = await window.showSaveFilePicker({ suggestedName: zipName });
        writable = await handle.createWritable();
      } catch (cancelled) {
        return;
      }
    }
    const parts = [];
    const zip = new StoredZip(writable ? (bytes) => writable.write(bytes) : async (bytes) => { parts.push(bytes); });
    for (const [name, row] of files) {
      const made = await rowFile(row);
      if (made) await zip.add(name, made.bytes, made.crc32(), dosTime(row));
    }
    await zip.finish();
    if (writable) {
      await writable.close();
      return;
    }
    const url = URL.createObjectURL(new Blob(parts, { type: 'application/zip' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = zipName;
    document.body.append(link);
    page.timings.save = performance.now() - started;
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 600000);
  }

  document.getElementById('save-shown').addEventListener('click', () => saveMany(shown));
  document.getElementById('save-checked').addEventListener('click', () => saveMany(rows.filter((r) => checked.has(r))));

  // ---- Opening -----------------------------------------------------------------

  document.getElementById('open-files').addEventListener('change', (event) => {
    openFiles(event.target.files);
    event.target.value = '';
  });

  // A folder stands for the .iwd files directly in it, as on the command line.
  document.getElementById('open-folder').addEventListener('change', (event) => {
    const files = Array.from(event.target.files).filter(
      (f) => /\.iwd$/i.test(f.name) && f.webkitRelativePath.split('/').length === 2);
    files.sort((a, b) => (a.name.toLowerCase() < b.name.toLowerCase() ? -1 : 1));
    openFiles(files);
    event.target.value = '';
  });

  async function filesOfDrop(items) {
    const files = [];
    for (const item of items) {
      const entry = item.webkitGetAsEntry && item.webkitGetAsEntry();
      if (entry && entry.isDirectory) {
        const found = await new Promise((resolve) => entry.createReader().readEntries(resolve, () => resolve([])));
        const iwds = found.filter((e) => e.isFile && /\.iwd$/i.test(e.name));
        iwds.sort((a, b) => (a.name.toLowerCase() < b.name.toLowerCase() ? -1 : 1));
        for (const e of iwds) files.push(await new Promise((resolve, reject) => e.file(resolve, reject)));
      } else if (item.kind === 'file') {
        files.push(item.getAsFile());
      }
    }
    return files;
  }

  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', async (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    openFiles(await filesOfDrop(Array.from(event.dataTransfer.items)));
  });

  page.ready = loadModule().then(() => {
    document.body.dataset.ready = 'true';
  });
  // For scripts and tests that drive the page.
  page.openFiles = openFiles;
  page.rowFile = rowFile;
  page.entryData = entryData;
  page.makeFile = makeFile;
  page.audioBufferOf = (bytes) => { if (!player.context) player.context = new AudioContext(); return audioBufferOf(bytes); };
  page.saveMany = saveMany;
  page.applyFilter = applyFilter;
  page.render = render;
})();

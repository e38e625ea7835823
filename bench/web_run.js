// What a student waits for in the browser build, measured in headless Chromium against the
// page served on 127.0.0.1 (`bash scripts/web.sh --bench`, or `node bench/web_run.js SITE_FOLDER`
// in the Debian 13 root):
//   - from the navigation to the main window painted: the first load, with an empty cache, and
//     the median of the loads after it;
//   - a run with the default fields, from the click to the results told to the screen reader
//     and to the first picture of the video it starts, and the longest gap between two changes
//     of that video's picture until a second after the results;
//   - the longest count (both fields 2147483647): the same two figures.
// The times of the click, of the results and of the video's pictures are taken in the page, by
// its own clock: a capturing pointer listener, a watcher of the live region, and a look at the
// video panel's pixels at every animation frame.
'use strict';
const {Browser} = require('../tests/web/lib/browser');
const {serve} = require('../tests/web/lib/server');
const p = require('../tests/web/lib/problab');

const LOADS = 6, RUNS = 5;

// Installs the page's watchers: window.problabTimes gets the click's time, the results' time and
// the times at which the video's picture changed.
function watch(main) {
  const [x, y] = p.at(main, ...p.PLACES.VIDEO_MIDDLE);
  const [, , w, h] = p.PLACES.VIDEO_MIDDLE;
  return `(() => {
    const times = window.problabTimes = {click: 0, results: 0, frames: []};
    addEventListener('pointerdown', () => { times.click = performance.now(); }, true);
    new MutationObserver(() => { times.results = performance.now(); })
        .observe(document.getElementById('problab-announcement') || document.body, {childList: true, subtree: true, characterData: true});
    const canvas = [...document.querySelector('#qt-shadow-container').shadowRoot.querySelectorAll('.qt-window')]
        .find((w) => w.querySelector('.window-name')?.textContent === ${JSON.stringify(p.MAIN_TITLE)})
        .querySelector('canvas.qt-window-content');
    const box = canvas.getBoundingClientRect(), context = canvas.getContext('2d');
    let last = '';
    const look = () => {
      const data = context.getImageData(${x} - box.left, ${y} - box.top, ${w}, ${h}).data;
      let hash = 0;
      for (let i = 0; i < data.length; i += 16) hash = (hash * 31 + data[i] + data[i + 1] * 7 + data[i + 2] * 13) | 0;
      if (String(hash) !== last) { times.frames.push(performance.now()); last = String(hash); }
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  })()`;
}

// From the click until `until`: the time to the first picture of the video the run starts, and
// the longest gap between two changes of its picture after that.
function longestGap(times, until) {
  const frames = times.frames.filter((t) => t > times.click && t <= until);
  let gap = 0;
  for (let i = 1; i < frames.length; ++i) gap = Math.max(gap, frames[i] - frames[i - 1]);
  return {first: frames.length ? frames[0] - times.click : NaN, gap, frames: frames.length};
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function runOnce(t, main, label) {
  await t.page.evaluate('window.problabTimes.results = 0');
  await p.runExperiment(t, main);
  // The video plays on after the results; its gaps are read over the run and a second after.
  await sleep(1000);
  const times = await t.page.evaluate('window.problabTimes');
  const {first, gap, frames} = longestGap(times, times.results + 1000);
  return {label, results: times.results - times.click, first, gap, frames};
}

async function main() {
  const folder = process.argv[2];
  if (!folder) {
    console.error('usage: node bench/web_run.js SITE_FOLDER');
    process.exit(2);
  }
  const server = await serve(folder);
  const browser = await Browser.start();
  const t = {browser, site: server.url, seen: '', poll: null};
  try {
    // A stand-in for the tests' Test: polls with a deadline, and fails the benchmark.
    t.poll = async (what, check, seconds = 120) => {
      const deadline = Date.now() + seconds * 1000;
      for (;;) {
        const value = await check();
        if (value) return value;
        if (Date.now() > deadline) throw new Error(`waited ${seconds} s for ${what} (last seen: ${t.seen})`);
        await sleep(20);
      }
    };
    const loads = [];
    for (let i = 0; i < LOADS; ++i) {
      t.page = await browser.newPage();
      const {painted} = await p.openProgram(t);
      loads.push(painted);
      if (i < LOADS - 1) await browser.send('Target.closeTarget', {targetId: (await t.page.send('Target.getTargetInfo')).targetInfo.targetId});
    }
    console.log(`navigation to the main window painted: first ${loads[0]} ms, then median ${median(loads.slice(1))} ms ` +
                `(${loads.slice(1).join(', ')})`);
    const main = await p.mainWindow(t.page);
    await t.page.evaluate(watch(main));
    const runs = [];
    for (let i = 0; i < RUNS; ++i) runs.push(await runOnce(t, main, 'default'));
    console.log(`default run, click to results: median ${median(runs.map((r) => r.results)).toFixed(1)} ms ` +
                `(${runs.map((r) => r.results.toFixed(1)).join(', ')}); click to the video's first picture: ` +
                `${runs.map((r) => r.first.toFixed(0)).join(', ')} ms; longest gap between its pictures until a second after ` +
                `the results: median ${median(runs.map((r) => r.gap)).toFixed(0)} ms, at most ${Math.max(...runs.map((r) => r.gap)).toFixed(0)} ms`);
    await p.setField(t, main, p.PLACES.FIRST_FIELD, '2147483647');
    await p.setField(t, main, p.PLACES.SECOND_FIELD, '2147483647');
    const longest = [];
    for (let i = 0; i < 3; ++i) longest.push(await runOnce(t, main, 'longest'));
    console.log(`longest count (2 x 2147483647 draws), click to results: ` +
                `${longest.map((r) => r.results.toFixed(0)).join(', ')} ms; click to the video's first picture: ` +
                `${longest.map((r) => r.first.toFixed(0)).join(', ')} ms; longest gap between its pictures: ` +
                `${longest.map((r) => r.gap.toFixed(0)).join(', ')} ms`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(`web_run: ${error.stack || error}`);
  process.exit(1);
});

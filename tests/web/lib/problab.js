// problab's page as the browser tests see it: where its windows are, where the main window's
// controls lie (as its description lays them out, in pixels of its client area below the menu
// bar), what its screen reader is told, and the colours of its bars.
'use strict';

const MAIN_TITLE = 'Опыты по теории вероятности';
const CLIENT_HEIGHT = 335;
const PLACES = {
  START_BUTTON: [394, 77],
  FIRST_FIELD: [242, 75],
  SECOND_FIELD: [242, 103],
  CHART: [286, 160, 218, 162],
  VIDEO_MIDDLE: [70, 160, 100, 140],  // the part of the video panel that no button group covers
  BANNER: [160, 14, 216, 54],
};
const RED = [255, 0, 0], GREEN = [1, 254, 0];

// The page's Qt windows, each {title, x, y, width, height} of the part Qt paints (below its
// title bar), in page pixels, and whether it is the active one, which takes the keys; visible
// ones only.
function windows(page) {
  return page.evaluate(`(() => {
    const host = document.querySelector('#qt-shadow-container');
    if (!host || !host.shadowRoot) return [];
    return [...host.shadowRoot.querySelectorAll('.qt-window')].filter((w) => w.offsetParent !== null &&
        getComputedStyle(w).visibility !== 'hidden').map((w) => {
      const canvas = w.querySelector('canvas.qt-window-content').getBoundingClientRect();
      const name = w.querySelector('.window-name');
      return {title: name ? name.textContent : '', x: Math.round(canvas.left), y: Math.round(canvas.top),
              width: Math.round(canvas.width), height: Math.round(canvas.height), active: !w.classList.contains('inactive')};
    });
  })()`);
}

async function mainWindow(page) {
  return (await windows(page)).find((w) => w.title === MAIN_TITLE);
}

// The page's point of client-area point (x, y) of the main window `main`.
function at(main, x, y) {
  return [main.x + x, main.y + main.height - CLIENT_HEIGHT + y];
}

async function clickClient(page, main, x, y) {
  const [px, py] = at(main, x, y);
  await page.click(px, py);
}

// What the page's live region last told a screen reader, as Chromium's accessibility tree has it.
async function announced(page) {
  return page.evaluate(`(document.getElementById('problab-announcement') || {}).textContent || ''`);
}

// How many pixels of exactly `colour` lie in the box [x, y, w, h] of the main window's client
// area, and the height of the column they make.
function colourIn(pixels, main, box, colour) {
  const [x0, y0] = at(main, box[0], box[1]);
  let count = 0, top = Infinity, bottom = -Infinity;
  for (let y = y0; y < y0 + box[3]; ++y) {
    for (let x = x0; x < x0 + box[2]; ++x) {
      const [r, g, b] = pixels.at(x, y);
      if (r === colour[0] && g === colour[1] && b === colour[2]) {
        ++count;
        top = Math.min(top, y);
        bottom = Math.max(bottom, y);
      }
    }
  }
  return {count, height: count ? bottom - top + 1 : 0};
}

// How many pixels differ between two screenshots in the box of the main window's client area.
function changedIn(a, b, main, box) {
  const [x0, y0] = at(main, box[0], box[1]);
  let changed = 0;
  for (let y = y0; y < y0 + box[3]; ++y) {
    for (let x = x0; x < x0 + box[2]; ++x) {
      const p = a.at(x, y), q = b.at(x, y);
      if (p[0] !== q[0] || p[1] !== q[1] || p[2] !== q[2]) ++changed;
    }
  }
  return changed;
}

// Opens the page (unless `navigate` is false: the page is on its way) and waits for the main
// window, painted: its banner's blue letters are there. Resolves to the main window and the
// milliseconds from the navigation to that.
async function openProgram(t, navigate = true) {
  const start = Date.now();
  if (navigate) await t.page.goto(t.site);
  const main = await t.poll('the main window, painted', async () => {
    const state = await t.page.evaluate('document.body && document.body.dataset.state');
    const main = state === 'running' && await mainWindow(t.page);
    if (!main) {
      t.seen = `page ${state}, windows ${JSON.stringify(await windows(t.page))}`;
      return null;
    }
    const blue = colourIn(await t.page.pixels(), main, PLACES.BANNER, [0, 0, 255]).count;
    t.seen = `the banner has ${blue} blue pixels`;
    return blue > 100 && main;
  });
  return {main, painted: Date.now() - start};
}

// Turns Qt's accessibility on, as a screen reader's user does with the page's first button.
async function enableScreenReader(page) {
  await page.evaluate(`(() => {
    const button = [...document.querySelector('#qt-shadow-container').shadowRoot.querySelectorAll('button')]
        .find((b) => b.textContent === 'Enable Screen Reader');
    if (button) button.click();
  })()`);
}

module.exports = {MAIN_TITLE, CLIENT_HEIGHT, PLACES, RED, GREEN, windows, mainWindow, at, clickClient, announced,
  colourIn, changedIn, openProgram, enableScreenReader};

// Waits for a window of that title to be shown, active and settled (a box fits its size to its
// text once shown: the same place and size over two looks), and resolves to it.
async function waitForWindow(t, title) {
  let last = '';
  return t.poll(`the window «${title}» active and settled`, async () => {
    const all = await windows(t.page);
    const found = all.find((w) => w.title === title);
    t.seen = `windows ${JSON.stringify(all)}`;
    const same = found && found.active && JSON.stringify(found) === last;
    last = JSON.stringify(found);
    if (same) await new Promise((resolve) => setTimeout(resolve, 100));
    return same && found;
  });
}

// Opens the menu bar's first menu, «Выбор типа опыта», and clicks its entry `index` (0: coin,
// 1: die), once its popup is there.
async function chooseExperiment(t, main, index) {
  const before = (await windows(t.page)).length;
  await clickClient(t.page, main, 55, -8);
  const popup = await t.poll('the menu «Выбор типа опыта» open', async () => {
    const all = await windows(t.page);
    t.seen = `windows ${JSON.stringify(all)}`;
    return all.length > before && all.find((w) => w.title === '' && w.height < 100);
  });
  await t.page.click(popup.x + 30, popup.y + Math.round(popup.height * (index + 0.5) / 2));
}

// Waits until the program has gone back to the browser after what ended the last wait. A box
// closes before its event loop returns: the browser resumes the program's stack a task later
// (asyncify). Input given in between reaches the program while it is not back on its stack
// yet, which it does not survive (a second box that takes no input); a person is never that
// quick, a test is.
async function settle(t) {
  await t.page.evaluate('new Promise((resolve) => setTimeout(() => requestAnimationFrame(() => setTimeout(resolve, 0)), 0))');
}

// Replaces the text of a trial field, as a user does: a click into it, Ctrl+A, the new text.
async function setField(t, main, place, text) {
  await clickClient(t.page, main, ...place);
  await t.page.key('a', 2);
  if (text === '') await t.page.key('Backspace');
  else await t.page.type(text);
}

// The texts in Chromium's accessibility tree (Qt's accessibility turned on).
async function accessibleTexts(page) {
  return (await page.accessibilityTree()).flatMap((n) => [n.name, n.value]).filter((s) => s);
}

// Clicks «Начать опыт» and waits for the screen reader to be told both results (anew: the same
// results twice are told twice); resolves to the two percentages.
async function runExperiment(t, main) {
  const before = await t.page.evaluate(`(() => {
    if (window.problabSaid === undefined) {
      window.problabSaid = 0;
      new MutationObserver((changes) => {
        if (changes.some((c) => (c.target.id || c.target.parentNode?.id) === 'problab-announcement' &&
                                c.target.textContent)) ++window.problabSaid;
      }).observe(document.body, {childList: true, subtree: true, characterData: true});
    }
    return window.problabSaid;
  })()`);
  await clickClient(t.page, main, ...PLACES.START_BUTTON);
  const said = await t.poll('the results told to the screen reader', async () => {
    const [count, now] = await t.page.evaluate(`[window.problabSaid, (document.getElementById('problab-announcement') || {}).textContent]`);
    t.seen = `the live region says «${now}», ${count - before} times since the click`;
    return count > before && /первом оп\. = \d+%.*во-втором оп\. = \d+%/.test(now) && now;
  });
  return [...said.matchAll(/= (\d+)%/g)].map((m) => Number(m[1]));
}

// Waits for the bars of the percentages `shown` to be drawn (a bar of 0 % has no body), and
// resolves to the screenshot's pixels.
async function waitForBars(t, main, shown) {
  return t.poll(`the bars of ${shown.join('% and ')}%`, async () => {
    const pixels = await t.page.pixels();
    const bars = [RED, GREEN].map((colour) => colourIn(pixels, main, PLACES.CHART, colour));
    t.seen = bars.map((b) => `${b.count} pixels ${b.height} high`).join(', ');
    return bars.every((b, i) => (shown[i] > 0 ? b.count > 50 : b.count < 20)) && pixels;
  });
}

Object.assign(module.exports, {waitForWindow, settle, chooseExperiment, setField, accessibleTexts, runExperiment, waitForBars});

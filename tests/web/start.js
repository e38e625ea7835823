// The page: it loads from 127.0.0.1 and shows the main window at its designed size, with the
// banner, the empty results and the two zero bars; Qt's accessibility gives a screen reader the
// labels, the button, the menu bar and a trial field once it has been edited (Qt 6.8 gives no
// field's text before that), and the page's live region the results of a run.
'use strict';
const {run} = require('./lib/browser');
const p = require('./lib/problab');

run('start', async (t) => {
  const {main, painted} = await p.openProgram(t);
  console.log(`the main window painted ${painted} ms after the navigation`);
  await t.shot('start');
  if (main.width !== 511 || main.height - p.CLIENT_HEIGHT < 10 || main.height - p.CLIENT_HEIGHT > 40)
    await t.fail(`the main window is ${main.width}x${main.height}, not 511 wide with a menu bar over 335`);
  const pixels = await t.page.pixels();
  for (const colour of [p.RED, p.GREEN]) {
    const bar = p.colourIn(pixels, main, p.PLACES.CHART, colour);
    if (bar.count > 20) await t.fail(`a bar of colour ${colour} before any run (${bar.count} pixels)`);
  }
  if (await p.announced(t.page)) await t.fail('the screen reader was told something before any run');

  await p.enableScreenReader(t.page);
  const wanted = ['Начать опыт', 'Количество попыток в первом опыте', 'Количество попыток во-втором опыте',
    'Выбор типа опыта', 'О программе', 'Уровни вероятности в разных опытах'];
  await t.poll('the controls in the accessibility tree', async () => {
    const texts = await p.accessibleTexts(t.page);
    const missing = wanted.filter((w) => !texts.some((s) => s.includes(w)));
    t.seen = `missing ${JSON.stringify(missing)}`;
    return missing.length === 0;
  });
  const tree = await t.page.accessibilityTree();
  if (!tree.some((n) => n.role === 'button' && n.name === 'Начать опыт')) await t.fail('«Начать опыт» is no button to a screen reader');
  await p.setField(t, main, p.PLACES.FIRST_FIELD, '25');
  await t.poll('the edited trial field in the accessibility tree', async () => {
    const fields = (await t.page.accessibilityTree()).filter((n) => n.role === 'textbox');
    t.seen = JSON.stringify(fields.map((n) => n.value));
    return fields.some((n) => n.value === '25');
  });

  await p.runExperiment(t, main);
  await t.poll('the results in the accessibility tree', async () => {
    const texts = await p.accessibleTexts(t.page);
    t.seen = JSON.stringify(texts.filter((s) => s.includes('оп.')));
    return texts.some((s) => /Вер\. вып\. в первом оп\. = \d+%\. Вер\. вып\. во-втором оп\. = \d+%/.test(s));
  });
});

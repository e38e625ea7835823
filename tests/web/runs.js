// A coin run and a die run, as a student clicks them: both results and both bars, the die
// dialog and the banner it rewrites, and the video playing in its panel meanwhile.
'use strict';
const {run} = require('./lib/browser');
const p = require('./lib/problab');

const SEVENTHS = [0, 14, 29, 43, 57, 71, 86, 100];

run('runs', async (t) => {
  const {main} = await p.openProgram(t);
  const before = await t.page.pixels();

  const [coin1, coin2] = await p.runExperiment(t, main);
  if (!SEVENTHS.includes(coin1) || coin2 < 45 || coin2 > 55)
    await t.fail(`coin results ${coin1}% of 7 and ${coin2}% of 10000`);
  const bars = await p.waitForBars(t, main, [coin1, coin2]);
  await t.shot('run');
  const red = p.colourIn(bars, main, p.PLACES.CHART, p.RED).height, green = p.colourIn(bars, main, p.PLACES.CHART, p.GREEN).height;
  // The axis runs 0 to 100 over some 105 pixels: the bars stand as high as their percentages.
  if (coin1 > 0 && Math.abs(red / green - coin1 / coin2) > 0.1)
    await t.fail(`bars ${red} and ${green} pixels high for ${coin1}% and ${coin2}%`);

  // The video plays in its panel: its picture is there and goes on changing.
  let last = bars, changes = 0;
  await t.poll('the video changing in its panel', async () => {
    const now = await t.page.pixels();
    const changed = p.changedIn(last, now, main, p.PLACES.VIDEO_MIDDLE);
    if (changed > 100) ++changes;
    last = now;
    t.seen = `${changes} changes, the last of ${changed} pixels`;
    return changes >= 3;
  });
  if (p.changedIn(before, last, main, p.PLACES.VIDEO_MIDDLE) < 200) await t.fail('nothing of the video in its panel');
  await t.shot('video');

  await p.chooseExperiment(t, main, 1);
  const dialog = await p.waitForWindow(t, 'Выберите сторону кубика');
  await t.shot('die_dialog');
  // «4», the first button of the second row.
  await t.page.click(dialog.x + 61, dialog.y + 60);
  await t.poll('the die dialog closed', async () => !(await p.windows(t.page)).some((w) => w.title === 'Выберите сторону кубика'));
  await p.settle(t);
  const [die1, die2] = await p.runExperiment(t, main);
  if (!SEVENTHS.includes(die1) || die2 < 12 || die2 > 22) await t.fail(`die results ${die1}% of 7 and ${die2}% of 10000`);
  await p.waitForBars(t, main, [die1, die2]);
  await p.enableScreenReader(t.page);
  await t.poll('the banner for the die, counting fours', async () => {
    const texts = await p.accessibleTexts(t.page);
    t.seen = JSON.stringify(texts.filter((s) => s.startsWith('Опыт')));
    return texts.some((s) => s === 'Опыт с кубиком\nвыбрасываем число 4');
  });
  await t.shot('die_run');
});

// A field that does not parse, and a trial count of 0: the box with the message, the zero bars
// and an empty result box behind it; after OK the window goes on.
'use strict';
const {run} = require('./lib/browser');
const p = require('./lib/problab');

const CASES = [
  {name: 'letters', place: 'FIRST_FIELD', text: 'abc', message: "'abc' is not a valid integer value."},
  {name: 'zero', place: 'FIRST_FIELD', text: '0', message: 'Invalid floating point operation.'},
];

run('errors', async (t) => {
  const {main} = await p.openProgram(t);
  await p.enableScreenReader(t.page);
  for (const c of CASES) {
    await p.setField(t, main, p.PLACES[c.place], c.text);
    await p.clickClient(t.page, main, ...p.PLACES.START_BUTTON);
    const box = await p.waitForWindow(t, 'problab');
    await t.poll(`the box saying ${c.message}`, async () => {
      const texts = await p.accessibleTexts(t.page);
      t.seen = JSON.stringify(texts.filter((s) => s.includes('value') || s.includes('operation')));
      return texts.includes(c.message);
    });
    await t.shot(`error_${c.name}`);
    const pixels = await t.page.pixels();
    for (const colour of [p.RED, p.GREEN])
      if (p.colourIn(pixels, main, p.PLACES.CHART, colour).count > 20) await t.fail(`a bar behind the box for ${c.name}`);
    // OK, the box's one button, at its lower right.
    await t.page.click(box.x + box.width - 52, box.y + box.height - 25);
    await t.poll('the box closed', async () => !(await p.windows(t.page)).some((w) => w.title === 'problab'));
    await p.settle(t);
  }
  // The program goes on: a run with valid fields.
  await p.setField(t, main, p.PLACES.FIRST_FIELD, '7');
  await p.waitForBars(t, main, await p.runExperiment(t, main));
});

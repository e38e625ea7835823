// Closing the main window ends the program, as on the desktop, while the About window is open
// too; a page has no exit code to give, so it says that the program is closed and offers to
// open it again, which starts it anew.
'use strict';
const {run} = require('./lib/browser');
const p = require('./lib/problab');

run('close', async (t) => {
  let {main} = await p.openProgram(t);
  await p.clickClient(t.page, main, 138, -8);
  await p.waitForWindow(t, 'О программе');
  // The close button, at the right of the main window's title bar.
  await t.page.click(main.x + main.width - 12, main.y - 12);
  await t.poll('the page saying the program is closed', async () => {
    const [state, code, text, windows] = await t.page.evaluate(`[document.body.dataset.state, document.body.dataset.code,
        document.getElementById('text').textContent, document.getElementById('screen').hidden]`);
    t.seen = `page ${state}, exit code ${code}, «${text}», screen hidden ${windows}`;
    return state === 'ended' && code === '0' && text === 'Программа закрыта.';
  });
  await t.shot('closed');
  const again = await t.page.evaluate(`JSON.stringify(document.getElementById('again').getBoundingClientRect())`);
  const {x, y, width, height} = JSON.parse(again);
  await t.page.click(Math.round(x + width / 2), Math.round(y + height / 2));
  ({main} = await p.openProgram(t, false));
  if (!main) await t.fail('the program did not start again');
});

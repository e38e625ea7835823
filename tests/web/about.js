// The About window opens from the menu bar with its text, and closing it only hides it.
'use strict';
const {run} = require('./lib/browser');
const p = require('./lib/problab');

run('about', async (t) => {
  const {main} = await p.openProgram(t);
  await p.enableScreenReader(t.page);
  // «О программе», a command of the menu bar itself.
  await p.clickClient(t.page, main, 138, -8);
  const about = await p.waitForWindow(t, 'О программе');
  // Its text, dark on the window's colour (Qt gives a screen reader no text of a read-only text box
  // in the browser).
  await t.poll('the text about the program', async () => {
    const pixels = await t.page.pixels();
    let dark = 0;
    for (let y = about.y + 10; y < about.y + about.height - 10; ++y)
      for (let x = about.x + 10; x < about.x + about.width - 10; ++x) if (pixels.at(x, y)[0] < 80) ++dark;
    t.seen = `${dark} dark pixels`;
    return dark > 2000;
  });
  await t.shot('about');
  // Its close button, at the right of its title bar.
  await t.page.click(about.x + about.width - 12, about.y - 12);
  await t.poll('the About window hidden', async () => !(await p.windows(t.page)).some((w) => w.title === 'О программе'));
  if (!(await p.mainWindow(t.page))) await t.fail('the main window went with the About window');
});

// A page whose coin video did not come with it (a folder copied to the web server without it):
// the start-up failure box appears in the page with no main window, and after OK the page says
// that the program could not start.
'use strict';
const {run} = require('./lib/browser');
const p = require('./lib/problab');

run('startup_failure', async (t) => {
  // The loader's list of the files in problab.data, with the coin video under another name.
  await t.page.send('Fetch.enable', {patterns: [{urlPattern: '*problab.js', requestStage: 'Response'}]});
  let renamed = false;
  t.page.on(async (method, params) => {
    if (method !== 'Fetch.requestPaused') return;
    const {body, base64Encoded} = await t.page.send('Fetch.getResponseBody', {requestId: params.requestId});
    const script = Buffer.from(body, base64Encoded ? 'base64' : 'utf8').toString('utf8');
    const changed = script.replace('filename:"/Руб.wmv"', 'filename:"/Руб.wmv.gone"');
    renamed = changed !== script;
    await t.page.send('Fetch.fulfillRequest', {requestId: params.requestId, responseCode: 200,
      responseHeaders: [{name: 'Content-Type', value: 'text/javascript'}], body: Buffer.from(changed).toString('base64')});
  });
  await t.page.goto(t.site);
  const box = await p.waitForWindow(t, 'Application Error');
  if (!renamed) await t.fail('the page\'s list of files has no coin video to leave out');
  // The box's text is the one the program prints (Qt gives a screen reader only the title of a box
  // shown before the program's windows), which the page's console shows.
  await t.poll('the start-up failure\'s text', async () => {
    t.seen = t.page.console.slice(-300);
    return /Exception EMCIDeviceError in module problab\.wasm at [0-9A-F]{8}\.\nНе найден видеофайл «Руб\.wmv»\./.test(t.page.console);
  });
  await t.shot('startup_failure');
  if (await p.mainWindow(t.page)) await t.fail('the main window is shown beside the start-up failure');
  await t.page.click(box.x + box.width - 52, box.y + box.height - 25);
  await t.poll('the page saying the program could not start', async () => {
    const [state, code, text] = await t.page.evaluate(
        `[document.body.dataset.state, document.body.dataset.code, document.getElementById('text').textContent]`);
    t.seen = `page ${state}, exit code ${code}, «${text}»`;
    return state === 'ended' && code === '1' && text === 'Программа не смогла запуститься.';
  });
  await t.shot('after_ok');
});

// Headless Chromium, driven through its DevTools protocol over a pipe (no package and no
// network port besides the page's own), and what the browser tests do with it: open the page,
// wait for what they check with a generous deadline, click and type as a person does, take
// screenshots and read the accessibility tree. A test that fails says what it waited for,
// what it saw last and what the page printed, and leaves a screenshot of the whole page.
'use strict';
const {spawn} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const png = require('./png');

// The system's Chromium, or the one PROBLAB_CHROMIUM names.
function chromiumPath() {
  if (process.env.PROBLAB_CHROMIUM) return process.env.PROBLAB_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {}
    }
  }
  throw new Error('no chromium on PATH: apt-get install chromium, or set PROBLAB_CHROMIUM');
}

class Browser {
  // Starts Chromium with a profile of its own, which goes with it.
  static async start({width = 1024, height = 768} = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'problab-chromium-'));
    const args = ['--headless', '--remote-debugging-pipe', `--user-data-dir=${profile}`,
      // The machine has no GPU, and no network but the page's own: nothing else is reached for.
      '--disable-gpu', '--disable-quic', '--no-first-run', '--no-default-browser-check',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-extensions', '--mute-audio', '--disable-breakpad', '--disable-crash-reporter', `--window-size=${width},${height}`, 'about:blank'];
    // Chromium's sandbox refuses to run as root; a user's Chromium keeps it.
    if (process.getuid?.() === 0) args.unshift('--no-sandbox');
    const child = spawn(chromiumPath(), args, {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
    const browser = new Browser(child, profile);
    await browser.send('Target.setDiscoverTargets', {discover: true});
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.stderr = '';
    this.ended = null;
    child.stderr.on('data', (chunk) => { this.stderr = (this.stderr + chunk).slice(-4000); });
    child.on('exit', (code, signal) => {
      this.ended = `Chromium ended (${signal || `exit ${code}`}): ${this.stderr.slice(-1000)}`;
      for (const {reject} of this.pending.values()) reject(new Error(this.ended));
      this.pending.clear();
    });
    let buffered = Buffer.alloc(0);
    child.stdio[4].on('data', (chunk) => {
      buffered = Buffer.concat([buffered, chunk]);
      let end;
      while ((end = buffered.indexOf(0)) >= 0) {
        const message = JSON.parse(buffered.subarray(0, end).toString('utf8'));
        buffered = buffered.subarray(end + 1);
        this.receive(message);
      }
    });
  }

  receive(message) {
    if (message.id !== undefined) {
      const call = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (!call) return;
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId = undefined) {
    if (this.ended) return Promise.reject(new Error(this.ended));
    const id = this.nextId++;
    const message = {id, method, params};
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, {resolve, reject, method});
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  async newPage({width = 1024, height = 768} = {}) {
    const {targetId} = await this.send('Target.createTarget', {url: 'about:blank'});
    const {sessionId} = await this.send('Target.attachToTarget', {targetId, flatten: true});
    const page = new Page(this, sessionId);
    this.listeners.push((message) => { if (message.sessionId === sessionId) page.event(message); });
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    await page.send('Emulation.setDeviceMetricsOverride', {width, height, deviceScaleFactor: 1, mobile: false});
    return page;
  }

  async close() {
    if (!this.ended) {
      try {
        await Promise.race([this.send('Browser.close'), new Promise((resolve) => setTimeout(resolve, 5000))]);
      } catch {}
      if (!this.ended) this.child.kill('SIGKILL');
    }
    if (!this.ended) await new Promise((resolve) => this.child.once('exit', resolve));
    // Chromium's helper processes may still write into the profile a moment after it has ended.
    for (let tries = 0; ; ++tries) {
      try {
        fs.rmSync(this.profile, {recursive: true, force: true});
        break;
      } catch (error) {
        if (tries === 50) throw error;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
  }
}

class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.console = '';  // what the page printed last, for a failure's message
    this.firstConsole = '';  // and what it printed first, where a fault usually shows
    this.allConsole = [];  // and all of it, for the failure's console.txt
    this.handlers = [];
  }

  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  event({method, params}) {
    if (method === 'Runtime.consoleAPICalled') {
      const text = params.args.map((a) => a.value ?? a.description ?? '').join(' ');
      this.print(text);
    } else if (method === 'Runtime.exceptionThrown') {
      this.print('exception: ' + (params.exceptionDetails.exception?.description || params.exceptionDetails.text));
    }
    for (const handler of this.handlers) handler(method, params);
  }

  print(text) {
    this.allConsole.push(`${(performance.now() / 1000).toFixed(3)} ${text}`);
    if (this.firstConsole.length < 1500) this.firstConsole += text.slice(0, 1500 - this.firstConsole.length) + '\n';
    this.console = (this.console + text + '\n').slice(-4000);
  }

  on(handler) { this.handlers.push(handler); }

  async goto(url) {
    await this.send('Page.navigate', {url});
  }

  // The value of a JavaScript expression in the page, awaited if it is a promise.
  async evaluate(expression) {
    const {result, exceptionDetails} = await this.send('Runtime.evaluate',
        {expression, returnByValue: true, awaitPromise: true});
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description || exceptionDetails.text}`);
    return result.value;
  }

  async screenshot() {
    const {data} = await this.send('Page.captureScreenshot', {format: 'png'});
    return Buffer.from(data, 'base64');
  }

  async pixels() { return png.decode(await this.screenshot()); }

  async click(x, y) {
    const at = {x, y, button: 'left', clickCount: 1};
    await this.send('Input.dispatchMouseEvent', {type: 'mouseMoved', x, y});
    await this.send('Input.dispatchMouseEvent', {type: 'mousePressed', ...at});
    await this.send('Input.dispatchMouseEvent', {type: 'mouseReleased', ...at});
  }

  // A key by its DOM name ('Enter', 'Tab', 'Backspace', 'a'...), with modifiers (2 is Ctrl).
  async key(key, modifiers = 0) {
    const named = {
      Enter: {code: 'Enter', keyCode: 13, text: '\r'}, Tab: {code: 'Tab', keyCode: 9},
      Backspace: {code: 'Backspace', keyCode: 8}, Escape: {code: 'Escape', keyCode: 27},
      ' ': {code: 'Space', keyCode: 32, text: ' '}, Delete: {code: 'Delete', keyCode: 46},
      End: {code: 'End', keyCode: 35}, Home: {code: 'Home', keyCode: 36},
    }[key];
    let code, keyCode, text;
    if (named) ({code, keyCode, text} = named);
    else if (/^[a-z]$/i.test(key)) [code, keyCode, text] = [`Key${key.toUpperCase()}`, key.toUpperCase().charCodeAt(0), key];
    else if (/^[0-9]$/.test(key)) [code, keyCode, text] = [`Digit${key}`, key.charCodeAt(0), key];
    else [code, keyCode, text] = ['', 0, key];
    if (modifiers) text = undefined;
    const common = {key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode, modifiers};
    await this.send('Input.dispatchKeyEvent', {type: text ? 'keyDown' : 'rawKeyDown', text, unmodifiedText: text, ...common});
    await this.send('Input.dispatchKeyEvent', {type: 'keyUp', ...common});
  }

  async type(text) {
    for (const character of text) await this.key(character);
  }

  // Chromium's accessibility tree: every node that is not ignored, as {role, name, value}.
  async accessibilityTree() {
    const {nodes} = await this.send('Accessibility.getFullAXTree');
    return nodes.filter((n) => !n.ignored).map((n) => ({
      role: n.role?.value, name: n.name?.value ?? '', value: n.value?.value ?? '',
    }));
  }
}

// What a test shares: the browser, the page, where its screenshots go, and its waits.
class Test {
  constructor(name, shots) {
    this.name = name;
    this.shots = shots;
    this.seen = '';
    fs.mkdirSync(shots, {recursive: true});
  }

  async shot(name) {
    const file = path.join(this.shots, `${name}.png`);
    fs.writeFileSync(file, await this.page.screenshot());
    return file;
  }

  // Runs `check` until it gives a true value, or fails after `seconds` with `what` and what
  // `check` kept last in this.seen. Chromium that has ended fails the wait at once.
  async poll(what, check, seconds = 60) {
    const deadline = Date.now() + seconds * 1000;
    for (;;) {
      if (this.browser.ended) this.fail(`${what}: ${this.browser.ended}`);
      const value = await check();
      if (value) return value;
      if (Date.now() > deadline) await this.fail(`waited ${seconds} s for ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  async fail(message) {
    const stamp = Math.floor(Date.now() / 1000);
    try {
      if (this.page && !this.browser.ended) await this.shot(`failure-${stamp}`);
      if (this.page) fs.writeFileSync(path.join(this.shots, `failure-${stamp}-console.txt`), this.page.allConsole.join('\n') + '\n');
    } catch {}
    const error = new Error(`${message}${this.seen ? ` (last seen: ${this.seen})` : ''}\n` +
        `what the page printed first:\n${this.page ? this.page.firstConsole : ''}\n` +
        `what the page printed last:\n${this.page ? this.page.console.slice(-500) : ''}`);
    error.failed = true;
    throw error;
  }
}

// Runs a test: `body(test)` with test.browser, test.page and test.site (the page's address,
// served from `folder`); the process's exit code says how it went.
async function run(name, body) {
  const [folder, shots] = process.argv.slice(2);
  if (!folder || !shots) {
    console.error(`usage: node ${process.argv[1]} SITE_FOLDER SHOTS_FOLDER`);
    process.exit(2);
  }
  const {serve} = require('./server');
  const test = new Test(name, shots);
  const server = await serve(folder);
  test.site = server.url;
  let code = 0;
  try {
    test.browser = await Browser.start();
    test.page = await test.browser.newPage();
    await body(test);
    console.log(`PASS: ${name}`);
  } catch (error) {
    console.error(error.failed ? `FAIL: ${error.message}` : `FAIL: ${error.stack}`);
    code = 1;
  } finally {
    if (test.browser) await test.browser.close();
    server.close();
  }
  process.exit(code);
}

module.exports = {Browser, Page, Test, run};

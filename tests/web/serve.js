// `node tests/web/serve.js FOLDER [PORT]`: serves the browser build's folder on 127.0.0.1 for a
// look, until Ctrl+C.
'use strict';
const {serve} = require('./lib/server');

const [folder, port = '8036'] = process.argv.slice(2);
if (!folder) {
  console.error('usage: node tests/web/serve.js FOLDER [PORT]');
  process.exit(2);
}
serve(folder, Number(port)).then(
    (server) => console.log(`problab: the page is at ${server.url} (Ctrl+C stops the server)`),
    (error) => {
      console.error(`problab: cannot serve on 127.0.0.1:${port}: ${error.message}`);
      process.exit(1);
    });

// The page served as a user would serve it (python3 -m http.server on 127.0.0.1) and Debian's
// chromium, headless, with a fresh profile and nothing downloaded: shared by the browser test and
// the CPU measurement.
'use strict';

const childProcess = require('node:child_process');
const net = require('node:net');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

function sleep(ms) { return new Promise((resolve) => setTimeout(resolve, ms)); }

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

// Serves `dir`; resolves with the server process and the page's URL once it answers.
async function serve(dir) {
  const port = await freePort();
  const server = childProcess.spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1'],
                                    { cwd: dir, stdio: 'ignore' });
  const url = `http://127.0.0.1:${port}/`;
  for (let i = 0; i < 100; ++i) {
    try {
      if ((await fetch(url)).ok) return { server, url };
    } catch (e) { /* not listening yet */ }
    await sleep(50);
  }
  server.kill();
  throw new Error('the static server did not start');
}

function launch(profileDir) {
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: path.resolve(profileDir),
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', '--no-first-run'],
  });
}

module.exports = { sleep, serve, launch };

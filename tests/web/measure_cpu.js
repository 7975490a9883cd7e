// The CPU share of the globe's page in headless chromium at 20 frames per second: the page's
// renderer process, chromium's GPU process (it composites the canvas, in software here) and the
// browser process, each from /proc over the measuring time, in % of one core.
//
//   node measure_cpu.js SITE_DIR [SECONDS]     (20 seconds by default)
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { sleep, serve, launch } = require('./browser');

const [siteDir, secondsArg] = process.argv.slice(2);
if (!siteDir) {
  console.error('usage: node measure_cpu.js SITE_DIR [SECONDS]');
  process.exit(2);
}
const seconds = Number(secondsArg || 20);
const TICKS_PER_SECOND = 100;  // USER_HZ, the unit of /proc/PID/stat's times on Linux

// Processes under `root` (itself included) with their command lines.
function tree(root) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch (e) { /* gone */ }
  }
  const all = [];
  const visit = (pid) => { all.push(pid); for (const c of children.get(pid) || []) visit(c); };
  visit(root);
  return all.map((pid) => {
    let cmd = '';
    try { cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').join(' '); } catch (e) { /* gone */ }
    return { pid, cmd };
  });
}

function cpuTicks(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(fields[11]) + Number(fields[12]);  // utime + stime
}

function kind(cmd) {
  const m = / --type=([a-z-]+)/.exec(cmd);
  return m ? m[1] : 'browser';
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zarn-cpu-'));
  const { server, url } = await serve(siteDir);
  const browser = await launch(path.join(work, 'profile'));
  try {
    // The tab the browser opened, so that no other page runs beside it.
    const [page] = await browser.pages();
    await page.setViewport({ width: 760, height: 600, deviceScaleFactor: 1 });
    // Frames shown: a paint copies its rectangles into the canvas one call each, all in one task, so
    // the calls of one task are one frame.
    await page.evaluateOnNewDocument(() => {
      window.zarnFramesShown = 0;
      let inFrame = false;
      const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        if (!inFrame) {
          inFrame = true;
          ++window.zarnFramesShown;
          setTimeout(() => { inFrame = false; }, 0);
        }
        return put.apply(this, args);
      };
    });
    await page.goto(url, { waitUntil: 'load' });
    await sleep(2000);  // past start-up
    const processes = tree(browser.process().pid).filter((p) => p.cmd.includes('chromium'));
    const before = processes.map((p) => cpuTicks(p.pid));
    const start = await page.evaluate(() => [performance.now(), window.zarnFramesShown]);
    await sleep(seconds * 1000);
    const after = processes.map((p) => cpuTicks(p.pid));
    const end = await page.evaluate(() => [performance.now(), window.zarnFramesShown]);
    const elapsed = (end[0] - start[0]) / 1000;
    const rate = (end[1] - start[1]) / elapsed;
    const rows = processes.map((p, i) => ({ pid: p.pid, kind: kind(p.cmd), share: (after[i] - before[i]) / TICKS_PER_SECOND / elapsed * 100 }))
                          .filter((r) => r.kind !== 'zygote');
    console.log(`headless chromium, ${elapsed.toFixed(1)} s of the turning globe at ${rate.toFixed(1)} frames/s, % of one core:`);
    for (const r of rows.sort((a, b) => b.share - a.share)) console.log(`  ${r.kind.padEnd(10)} ${r.share.toFixed(2)} %  (pid ${r.pid})`);
    console.log(`  all        ${rows.reduce((s, r) => s + r.share, 0).toFixed(2)} %`);
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((e) => { console.error(e); process.exit(1); });

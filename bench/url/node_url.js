// Node's built-in WHATWG URL parser on the benchmark corpus: the same entries (address, optional
// base) as the C++ benchmark, decoded into memory first. Prints "<urls per second> <parsed>".
'use strict';
const fs = require('fs');

function unescape(field) {
  return field.replace(/\\(.)/g, (_, c) => ({ t: '\t', n: '\n', r: '\r', '\\': '\\' })[c] ?? c);
}

const entries = [];
for (const file of process.argv.slice(2, -1)) {
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    if (line === '') continue;
    const tab = line.indexOf('\t');
    entries.push(tab < 0 ? [unescape(line), undefined] : [unescape(line.slice(0, tab)), unescape(line.slice(tab + 1))]);
  }
}
const rounds = Number(process.argv[process.argv.length - 1]);

function pass() {
  let parsed = 0;
  let length = 0;
  for (const [input, base] of entries) {
    try {
      const u = base === undefined ? new URL(input) : new URL(input, base);
      length += u.href.length;
      ++parsed;
    } catch {
      // failures are part of the corpus
    }
  }
  return [parsed, length];
}

for (let i = 0; i < 3; ++i) pass();  // warm-up, so the JIT has compiled the loop
let best = Infinity;
let parsed = 0;
for (let r = 0; r < rounds; ++r) {
  const start = process.hrtime.bigint();
  [parsed] = pass();
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  best = Math.min(best, seconds);
}
console.log(`${(entries.length / best).toFixed(0)} ${parsed}`);

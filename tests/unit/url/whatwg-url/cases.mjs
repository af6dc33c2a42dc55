// Writes the cases of the URL library's differential test: inputs made from pieces by a seeded
// generator (the same inputs on every run), each parsed by whatwg-url, the URL Standard's reference
// implementation, and written in the form of web-platform-tests' urltestdata.json.
//
//   node cases.mjs <output.json> [count]
import { writeFileSync } from "node:fs";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
let whatwgUrl;
let tr46Version;
try {
  whatwgUrl = require("whatwg-url");
  tr46Version = require("tr46/package.json").unicodeVersion;
} catch {
  const here = new URL(".", import.meta.url).pathname;
  console.error(`whatwg-url is not installed: run scripts/setup (or npm ci --prefix ${here})`);
  process.exit(2);
}
const punycode = require("punycode/");

const [output, countText = "12000"] = process.argv.slice(2);
if (!output) {
  console.error("usage: node cases.mjs <output.json> [count]");
  process.exit(2);
}
const count = Number(countText);

// mulberry32: small, fast, and the same sequence on every platform.
let state = 0x5EED1E55;
function random() {
  state = (state + 0x6D2B79F5) | 0;
  let t = Math.imul(state ^ (state >>> 15), 1 | state);
  t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const below = (n) => Math.floor(random() * n);
const pick = (list) => list[below(list.length)];
const chance = (p) => random() < p;
const repeat = (n, make) => Array.from({ length: n }, make).join("");
const codePoint = (first, last) => String.fromCodePoint(first + below(last - first + 1));

// Code points of interest to host processing: mapped, ignored, deviation and disallowed ones, the
// bidi and joiner rules' classes, the ones whose status changed in recent Unicode versions.
const unicodeRanges = [
  [0xC0, 0xFF], [0x100, 0x17F], [0x3A3, 0x3C9], [0x3C2, 0x3C2], [0x400, 0x4FF], [0x4C0, 0x4C0],
  [0x5D0, 0x5EA], [0x591, 0x5C7], [0x627, 0x64A], [0x660, 0x669], [0x6F0, 0x6F9], [0x64B, 0x652],
  [0x915, 0x939], [0x94D, 0x94D], [0x10A0, 0x10C5], [0x1C89, 0x1C8A], [0x1C90, 0x1CBF], [0x1E9E, 0x1E9E],
  [0x300, 0x36F], [0x200C, 0x200D], [0xAD, 0xAD], [0x180B, 0x180F], [0x206A, 0x206F], [0x2183, 0x2184],
  [0xFF01, 0xFF5E], [0x2460, 0x24FF], [0x2488, 0x249B], [0x1F600, 0x1F64F], [0x4E00, 0x4E20],
  [0xAC00, 0xAC20], [0x1100, 0x1112], [0x1160, 0x1175], [0xFB00, 0xFB06], [0xFE00, 0xFE0F], [0xFFFD, 0xFFFD],
  [0xE000, 0xE002], [0xFDD0, 0xFDD2], [0x378, 0x379], [0x1D400, 0x1D433], [0x2070, 0x209C], [0x3002, 0x3002],
  [0xFF0E, 0xFF0E], [0xFF61, 0xFF61], [0x2000, 0x200B], [0x2028, 0x202E], [0x2066, 0x2069], [0x1E900, 0x1E921],
  [0x10FFFD, 0x10FFFD], [0x1F1E6, 0x1F1FF], [0x3131, 0x318E], [0x1D173, 0x1D17A], [0xE0001, 0xE007F],
];
function unicodeChar() {
  if (chance(0.1)) {
    for (;;) {
      const cp = 0x80 + below(0x2FFFF - 0x80);
      if (cp < 0xD800 || cp > 0xDFFF) return String.fromCodePoint(cp);
    }
  }
  const [first, last] = pick(unicodeRanges);
  return codePoint(first, last);
}

const letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
const asciiWord = (n) => repeat(n, () => letters[below(letters.length)]);
const forbidden = [" ", "#", "%", "/", ":", "<", ">", "?", "@", "[", "\\", "]", "^", "|", "\u0000", "\t", "\u007F",
  "*", "'", "\"", "!", "$", "&", "(", ")", "+", ",", ";", "=", "_", "`", "{", "}", "~"];

function unicodeLabel() {
  return repeat(1 + below(6), () => (chance(0.4) ? asciiWord(1) : unicodeChar()));
}

// Labels shaped for the joiner rules (RFC 5892 A.1, A.2) and the bidi rule (RFC 5893), which
// random code points seldom reach.
const devanagari = () => codePoint(0x915, 0x939);
const arabic = () => codePoint(0x628, 0x64A);
const hebrew = () => codePoint(0x5D0, 0x5EA);
const joiner = () => pick(["\u200C", "\u200D"]);
const transparent = () => (chance(0.3) ? codePoint(0x64B, 0x652) : "");
const rtlDigit = () => pick([codePoint(0x30, 0x39), codePoint(0x660, 0x669), codePoint(0x6F0, 0x6F9)]);
function shapedLabel() {
  switch (below(5)) {
    case 0: return devanagari() + (chance(0.7) ? "\u094D" : "") + joiner() + devanagari();
    case 1: return pick([arabic(), "\u0627", "a", ""]) + transparent() + joiner() + transparent() +
      pick([arabic(), "\u0627", "\u0640", "b", ""]);
    case 2: return pick([arabic, hebrew])() + repeat(below(4), () => pick([arabic, hebrew, rtlDigit, transparent])()) +
      pick([arabic(), hebrew(), rtlDigit(), "\u064B", "a", "-"]);
    case 3: return pick([rtlDigit(), "a", "\u0300"]) + pick([arabic, hebrew])() + rtlDigit();
    default: return asciiWord(1 + below(3)) + pick(["\u0300", "1", "\u0661", "\u05D0", ""]);
  }
}

function label() {
  switch (below(16)) {
    case 14: case 15: return shapedLabel();
    case 0: case 1: case 2: return asciiWord(1 + below(8));
    case 3: return String(below(1000));
    case 4: return pick(["-", ""]) + asciiWord(1 + below(4)) + pick(["-", "", "--"]) + asciiWord(below(3));
    case 5: return asciiWord(2) + "--" + asciiWord(2);
    case 6: case 7: return unicodeLabel();
    case 8: {
      // Punycode of a Unicode label, sometimes damaged; or a bare "xn--" with anything after it.
      let encoded = punycode.encode(unicodeLabel().toLowerCase());
      if (chance(0.3)) encoded = encoded.slice(0, Math.max(0, encoded.length - 1 - below(3)));
      if (chance(0.1)) encoded = encoded.toUpperCase();
      return pick(["xn--", "XN--", "xn--"]) + (chance(0.1) ? asciiWord(below(4)) : encoded);
    }
    case 9: return [...asciiWord(3 + below(3))].map((c) => (chance(0.5) ? "%" + c.charCodeAt(0).toString(16) : c)).join("");
    case 10: return asciiWord(1 + below(3)) + pick(forbidden) + asciiWord(below(3));
    case 11: return pick(["%C3%A9", "%zz", "%", "%E2%80%8D", "%ef%bc%8e", "%00", "%25", "%F0%9F%98%80", "%C0%AF"]);
    case 12: return asciiWord(60 + below(8));
    default: return "";
  }
}

function ipv4() {
  const part = () => {
    const n = pick([0, 1, 127, 255, 256, 4095, 65535, 65536, 16777215, 4294967295, 4294967296, below(300)]);
    switch (below(4)) {
      case 0: return "0x" + n.toString(16);
      case 1: return "0" + n.toString(8);
      case 2: return chance(0.5) ? "0X" : "0x";
      default: return String(n);
    }
  };
  return repeat(1 + below(5), () => part() + ".").slice(0, -1) + pick(["", "", ".", "..", "x", ".a"]);
}

function ipv6() {
  const piece = () => below(0x10000).toString(16);
  const forms = [
    () => "::1", () => "::", () => repeat(8, () => piece() + ":").slice(0, -1), () => piece() + "::" + piece(),
    () => "::ffff:" + [below(256), below(256), below(256), below(256)].join("."),
    () => repeat(below(9), () => piece() + ":") + (chance(0.5) ? ":" : "") + piece(),
    () => "1:2:3:4:5:6:7:8:9", () => "::1.2.3", () => "1::2::3", () => ":1", () => "1:", () => "::" + ipv4(),
    () => "v1.x", () => "fe80::1%25eth0", () => piece().toUpperCase() + "::" + "12345",
  ];
  return "[" + pick(forms)() + "]";
}

function host() {
  if (chance(0.08)) return ipv4();
  if (chance(0.06)) return ipv6();
  const separators = [".", ".", ".", ".", "\u3002", "\uFF0E", "\uFF61"];
  let text = label();
  for (let n = below(4); n > 0; n--) text += pick(separators) + label();
  if (chance(0.05)) text += ".";
  if (chance(0.05)) text = text.toUpperCase();
  return text;
}

const schemes = ["http", "https", "HTTP", "hTtPs", "ws", "wss", "ftp", "file", "foo", "mailto", "javascript",
  "data", "blob", "sc", "a+b-c.d", "h-t", "1a", "urn"];
const pathPieces = ["a", "b", "..", ".", "%2e", "%2E%2e", ".%2E", "b c", "\u00e9", "%zz", "\\", "|", "x?y", "^", "`",
  "{", "}", "'", "\"", "<", ">", "%00", "\u0001", "\u007F", "C:", "c|", "\t", "\n", "a\u0000b", "\u{1F600}", "~",
  "", "index.html", "%2F", "..\\..", "\u00a0", "\u3002"];
const ports = ["", "0", "80", "443", "21", "8080", "65535", "65536", "00080", "1a", "-1", "99999999999", " 1", "\t8"];
const userinfos = ["", "", "", "user@", "user:pass@", ":@", "u%40@", "a b:c@", "@@", "user:p:w@", "\u00e9:\u00fc@",
  "u:%zz@", ":pass@"];

function path() {
  return repeat(below(5), () => pick(["/", "/", "/", "\\"]) + pick(pathPieces));
}
const query = () => (chance(0.3) ? "?" + repeat(below(4), () => pick(["a=b", "&", "'", " ", "\u00e9", "%", "#x",
  "?", "`", "\"", "<>", "\u{1F600}", "%41"])) : "");
const fragment = () => (chance(0.25) ? "#" + repeat(below(4), () => pick(["f", " ", "`", "\u00e9", "#", "<", "%",
  "\u0000", "\""])) : "");
const padding = () => (chance(0.1) ? pick([" ", "\u0000", "\u001F", "\t", "\n", "  \u0001"]) : "");

function absoluteUrl() {
  const scheme = pick(schemes);
  const slashes = pick(["//", "//", "//", "//", "/", "", "///", "\\\\", "/\\"]);
  if (scheme === "file" && chance(0.4)) {
    return scheme + ":" + slashes + pick(["", "localhost", "C:", "c|", host()]) + path() + query() + fragment();
  }
  const port = chance(0.2) ? ":" + pick(ports) : "";
  return scheme + ":" + slashes + pick(userinfos) + host() + port + path() + query() + fragment();
}

const bases = ["http://example.org/foo/bar", "https://user:pass@example.com:8080/a/b/c?q#f", "file:///C:/dir/file",
  "file://host/share/x", "sc://h/a/b", "sc:opaque", "about:blank", "http://[::1]/", "ws://x/y/"];
const relatives = ["../x", "./y", "//host/p", "///p", "?q", "#f", "/abs", "x\\y", "", " ", "C|/x", "http:x",
  "HTTP:/x", "..", ".", "\\\\server\\share", "/..//x", "%2e%2e/x", "a:b", "file:x", "sc:x", "//", "?", "#"];

function relativeCase() {
  const input = chance(0.5) ? pick(relatives) + (chance(0.5) ? path() : "") : "//" + host() + path();
  return { input: padding() + input + query() + fragment(), base: pick(bases) };
}

function parse(input, base) {
  try {
    return new whatwgUrl.URL(input, base);
  } catch {
    return null;
  }
}

const cases = [
  `Made by cases.mjs with whatwg-url ${require("whatwg-url/package.json").version} (Unicode ${tr46Version} tables)`,
];
const seen = new Set();
while (cases.length - 1 < count) {
  const roll = random();
  const c = roll < 0.45 ? { input: padding() + absoluteUrl() + padding(), base: null }
    : roll < 0.8 ? { input: "https://" + host() + "/x", base: null }
      : relativeCase();
  const key = c.input + "\u0000" + c.base;
  if (seen.has(key)) continue;
  seen.add(key);
  const url = parse(c.input, c.base ?? undefined);
  if (!url) {
    cases.push({ input: c.input, base: c.base, failure: true });
    continue;
  }
  cases.push({
    input: c.input, base: c.base, href: url.href, origin: url.origin, protocol: url.protocol,
    username: url.username, password: url.password, host: url.host, hostname: url.hostname, port: url.port,
    pathname: url.pathname, search: url.search, hash: url.hash,
  });
}
writeFileSync(output, JSON.stringify(cases, null, 1) + "\n");
const failures = cases.filter((c) => c.failure).length;
console.log(`${cases.length - 1} cases (${failures} failures) written to ${output}`);

// The page runtime in a small stand-in of a browser document: requests over the ipc scheme, the
// fallback to the message channel, the event component and the drag regions.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import vm from "node:vm";

function scripts(form) {
  const text = execFileSync(process.env.PAGE_SCRIPTS_DUMP, [form], { encoding: "utf8" });
  const [message, runtime] = text.split("\n//--\n");
  const token = /const token = "([0-9a-f]{64})";/.exec(runtime)[1];
  return { message, runtime, token };
}

class FakeElement {
  constructor(attributes = {}) {
    this.attributes = attributes;
  }
  hasAttribute(name) {
    return Object.prototype.hasOwnProperty.call(this.attributes, name);
  }
  getAttribute(name) {
    return this.hasAttribute(name) ? this.attributes[name] : null;
  }
}

// Enough of the DOM's event interfaces for the runtime's drop guard to install its listeners (its
// behaviour is tested in Chromium, tests/chromium/).
class FakeEventTarget {
  addEventListener(type, handler, options) {
    (this.listeners ??= []).push({ type, handler, options });
  }
}
class FakeEvent {
  get defaultPrevented() { return false; }
  get target() { return null; }
  preventDefault() {}
  stopImmediatePropagation() {}
}
class FakeDragEvent extends FakeEvent {
  get dataTransfer() { return null; }
}
class FakeDataTransfer {
  get types() { return []; }
  get dropEffect() { return "none"; }
  set dropEffect(value) {}
}

class FakeHeaders {
  constructor(entries) {
    this.entries = new Map(Object.entries(entries).map(([k, v]) => [k.toLowerCase(), v]));
  }
  get(name) {
    return this.entries.has(name.toLowerCase()) ? this.entries.get(name.toLowerCase()) : null;
  }
}

// A document with the two scripts run in it; `answer(request)` plays the ipc scheme.
function page(form, answer) {
  const { message, runtime, token } = scripts(form);
  const requests = [];
  const posted = [];
  const listeners = [];
  const window = {
    crypto: globalThis.crypto,
    fetch: (url, init) => {
      const request = { url, method: init.method, headers: init.headers, body: init.body };
      requests.push(request);
      return answer(request);
    },
    __hostPost: (text) => posted.push(text),
    setTimeout,
  };
  window.window = window;
  const document = { addEventListener: (type, handler, capture) => listeners.push({ type, handler, capture }) };
  const context = vm.createContext({ window, document, Element: FakeElement, JSON, Promise, Map, Uint32Array, String, Object,
                                     EventTarget: FakeEventTarget, Event: FakeEvent, DragEvent: FakeDragEvent,
                                     DataTransfer: FakeDataTransfer });
  vm.runInContext(message, context);
  vm.runInContext(runtime, context);
  const press = (target, detail, button = 0) => {
    const event = { type: "mousedown", target, detail, button, defaultPrevented: false, preventDefault() { this.defaultPrevented = true; } };
    for (const l of listeners) if (l.type === "mousedown") l.handler(event);
    return event;
  };
  return { window, internals: window.__SHELL_INTERNALS__, token, requests, posted, press };
}

const refusal = (text) => Promise.resolve({ status: 200, headers: new FakeHeaders({ "Bridge-Result": "error" }), text: () => Promise.resolve(text) });
const success = (json) => Promise.resolve({ status: 200, headers: new FakeHeaders({ "Bridge-Result": "ok" }), text: () => Promise.resolve(json) });
const tick = () => new Promise((resolve) => setImmediate(resolve));

test("invoke goes over the ipc scheme with the token and settles with the shell's answer", async () => {
  const p = page("custom", (request) =>
    request.url.endsWith("set_title") ? refusal("Command plugin:window|set_title not allowed by ACL") : success('{"a":[1]}'));
  await assert.rejects(p.internals.invoke("plugin:window|set_title", { title: "x" }),
                       (error) => error === "Command plugin:window|set_title not allowed by ACL");
  assert.deepEqual(await p.internals.invoke("plugin:app|name"), { a: [1] });
  const [first, second] = p.requests;
  assert.equal(first.url, "ipc://localhost/plugin%3Awindow%7Cset_title");
  assert.equal(first.method, "POST");
  assert.equal(first.headers["Bridge-Token"], p.token);
  assert.equal(first.body, '{"title":"x"}');
  assert.equal(second.body, "{}");
  assert.equal(p.posted.length, 0);
});

test("WebView2's form reaches the scheme under http://ipc.localhost", async () => {
  const p = page("http", () => refusal("no"));
  await assert.rejects(p.internals.invoke("greet"));
  assert.equal(p.requests[0].url, "http://ipc.localhost/greet");
  assert.equal(p.internals.os, "windows");
});

test("a request the scheme fails goes over the message channel and is settled by the reply", async () => {
  for (const failing of [() => Promise.reject(new TypeError("Load failed")),
                         () => Promise.resolve({ status: 403, headers: new FakeHeaders({}), text: () => Promise.resolve("") })]) {
    const p = page("custom", failing);
    const pending = p.internals.invoke("plugin:event|listen", { event: "e" });
    await tick();
    assert.equal(p.posted.length, 1);
    const [token, id, name, body] = p.posted[0].split("\n");
    assert.equal(token, p.token);
    assert.match(id, /^\d+$/);
    assert.ok(Number.isSafeInteger(Number(id)));
    assert.equal(name, "plugin%3Aevent%7Clisten");
    assert.equal(body, '{"event":"e"}');
    p.internals.reply(Number(id), false, "Command plugin:event|listen not allowed by ACL");
    await assert.rejects(pending, (error) => error === "Command plugin:event|listen not allowed by ACL");
    // A second reply for the same id changes nothing.
    p.internals.reply(Number(id), true, "1");
  }
});

test("the event component's listen is a request to the event group, and its refusal reaches the page", async () => {
  const p = page("custom", (request) => refusal("Command plugin:event|listen not allowed by ACL"));
  let called = false;
  await assert.rejects(p.internals.event.listen("tick", () => { called = true; }),
                       (error) => error === "Command plugin:event|listen not allowed by ACL");
  const body = JSON.parse(p.requests[0].body);
  assert.equal(p.requests[0].url, "ipc://localhost/plugin%3Aevent%7Clisten");
  assert.equal(body.event, "tick");
  // The refused listener was forgotten: an event for its handler id reaches nobody.
  p.internals.dispatchEvent(body.handler, { payload: 1 });
  assert.equal(called, false);
});

test("a press on a drag region asks to start dragging, a double press to toggle maximisation", async () => {
  const p = page("custom", () => refusal("refused"));
  const region = new FakeElement({ "data-shell-drag-region": "" });
  assert.ok(p.press(region, 1).defaultPrevented);
  p.press(region, 2);
  p.press(new FakeElement({}), 1);
  p.press(new FakeElement({ "data-shell-drag-region": "false" }), 1);
  p.press(region, 1, 2);  // another button
  await tick();
  assert.deepEqual(p.requests.map((r) => r.url),
                   ["ipc://localhost/plugin%3Awindow%7Cstart_dragging", "ipc://localhost/plugin%3Awindow%7Ctoggle_maximize"]);
});

test("the runtime's object is frozen and does not hand out the token", () => {
  const p = page("custom", () => refusal("no"));
  assert.ok(Object.isFrozen(p.internals));
  assert.ok(Object.isFrozen(p.window.ipc));
  assert.throws(() => { p.window.__SHELL_INTERNALS__ = {}; }, TypeError);
  assert.throws(() => { p.window.ipc = {}; }, TypeError);
  assert.equal(p.window.__SHELL_INTERNALS__, p.internals);
  for (const value of Object.values(p.internals)) assert.notEqual(value, p.token);
  assert.ok(!String(p.internals.invoke).includes(p.token));
});

test("a command name that cannot be encoded is refused before any request", async () => {
  const p = page("custom", () => refusal("no"));
  await assert.rejects(p.internals.invoke("\uD800"), /URIError/);
  assert.equal(p.requests.length, 0);
});

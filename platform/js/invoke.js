  // Component: requests to the shell. Each goes over the `ipc` scheme; when that request fails, it goes
  // over the page's message channel instead, where the answer comes back through `reply`.
  const ipcAddress = localAddress("ipc");
  const nativeFetch = window.fetch.bind(window);
  const pending = new Map();

  const settle = (id, ok, text) => {
    const waiting = pending.get(id);
    if (!waiting) return;
    pending.delete(id);
    if (!ok) {
      waiting.reject(text);
      return;
    }
    let value = null;
    if (text !== "") {
      try {
        value = JSON.parse(text);
      } catch (error) {
        value = text;
      }
    }
    waiting.resolve(value);
  };

  const overMessageChannel = (id, name, body) => {
    try {
      window.ipc.postMessage(token + "\n" + id + "\n" + name + "\n" + body);
    } catch (error) {
      settle(id, false, "the shell cannot be reached: " + String(error));
    }
  };

  const invoke = (command, args) =>
    new Promise((resolve, reject) => {
      let name;
      let body;
      try {
        name = encodeURIComponent(String(command));
        body = args === undefined ? "{}" : JSON.stringify(args);
      } catch (error) {
        reject(String(error));
        return;
      }
      let id = randomId();
      while (pending.has(id)) id = randomId();
      pending.set(id, { resolve: resolve, reject: reject });
      nativeFetch(ipcAddress + name, {
        method: "POST",
        body: body,
        headers: { "Content-Type": "application/json", "Bridge-Token": token },
      }).then(
        (response) => {
          const result = response.headers.get("Bridge-Result");
          if (result !== "ok" && result !== "error") {
            overMessageChannel(id, name, body);
            return;
          }
          response.text().then(
            (text) => settle(id, result === "ok", text),
            (error) => settle(id, false, "the shell's answer could not be read: " + String(error)));
        },
        () => overMessageChannel(id, name, body));
    });

  internals.invoke = invoke;
  // The shell's answer to a request that went over the message channel.
  internals.reply = (id, ok, text) => settle(id, ok === true, String(text));

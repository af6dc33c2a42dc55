  // Component: shell events. A page listens through the event group's commands; the shell delivers an
  // event by calling `dispatchEvent` with the handler id it was given.
  const eventHandlers = new Map();

  const listen = (event, handler, options) => {
    if (typeof handler !== "function") return Promise.reject("an event handler must be a function");
    const handlerId = randomId();
    eventHandlers.set(handlerId, handler);
    const target = options && options.target !== undefined ? options.target : { kind: "Any" };
    return invoke("plugin:event|listen", { event: String(event), target: target, handler: handlerId }).then(
      (eventId) => () => {
        eventHandlers.delete(handlerId);
        return invoke("plugin:event|unlisten", { event: String(event), eventId: eventId });
      },
      (error) => {
        eventHandlers.delete(handlerId);
        throw error;
      });
  };

  internals.event = Object.freeze({
    listen: listen,
    emit: (event, payload) => invoke("plugin:event|emit", { event: String(event), payload: payload }),
    emitTo: (target, event, payload) =>
      invoke("plugin:event|emit_to", { target: target, event: String(event), payload: payload }),
  });
  internals.dispatchEvent = (handlerId, event) => {
    const handler = eventHandlers.get(handlerId);
    if (handler) handler(event);
  };

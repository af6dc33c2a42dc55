  // Component: files dragged in from other programs are kept from the page. A drag whose data carries
  // files ("Files" among its types) and that did not start in this document gets the no-drop effect,
  // its default action (the engine opening the file in place of the page) is prevented, and no listener
  // of the page hears of it. These listeners are the window's first capturing listeners, added before
  // any script of the document runs, so they run before every listener of the page, and the page holds
  // no reference with which to remove them. Drags that start in this document go on as in a browser tab
  // whatever they carry (a dragged image carries its file too), and so do drags without files (text,
  // links). A drag from one document of the page into another (into a frame) that carries files is
  // refused as if it came from outside: each document knows only its own drags. Only the engine's own
  // events are judged: an event that a page script dispatches carries nothing from outside. Everything
  // the listeners use is taken now, so that a page script that replaces a prototype's function later
  // changes nothing here.
  (() => {
    const apply = Reflect.apply;
    const getter = (prototype, name) => Object.getOwnPropertyDescriptor(prototype, name).get;
    const dataTransferOf = getter(DragEvent.prototype, "dataTransfer");
    const typesOf = getter(DataTransfer.prototype, "types");
    const setDropEffect = Object.getOwnPropertyDescriptor(DataTransfer.prototype, "dropEffect").set;
    const targetOf = getter(Event.prototype, "target");
    const preventDefault = Event.prototype.preventDefault;
    const stopImmediatePropagation = Event.prototype.stopImmediatePropagation;
    const indexOf = Array.prototype.indexOf;
    const listen = EventTarget.prototype.addEventListener;

    // Whether a drag that started in this document is in progress.
    let dragFromHere = false;
    const dragEnded = (event) => {
      if (event.isTrusted) dragFromHere = false;
    };
    const dragStarted = (event) => {
      if (!event.isTrusted) return;
      dragFromHere = true;
      // dragend reaches the window only while the dragged node is in the document; a page may remove
      // it during the drag, and the node itself still hears the end.
      apply(listen, apply(targetOf, event, []), ["dragend", dragEnded, { capture: true, once: true }]);
    };

    const carriesFiles = (event) => {
      const data = apply(dataTransferOf, event, []);
      return data !== null && apply(indexOf, apply(typesOf, data, []), ["Files"]) >= 0;
    };
    const judged = (event) => event.isTrusted && !dragFromHere && carriesFiles(event);
    // dragenter and dragover: the drag is taken from the page's default handling and shown the no-drop
    // effect, so the engine drops nothing; drop, should one come all the same: nothing is opened.
    const refuse = (event) => {
      if (!judged(event)) return;
      apply(stopImmediatePropagation, event, []);
      apply(setDropEffect, apply(dataTransferOf, event, []), ["none"]);
      apply(preventDefault, event, []);
    };
    const silence = (event) => {
      if (judged(event)) apply(stopImmediatePropagation, event, []);
    };

    apply(listen, window, ["dragstart", dragStarted, true]);
    apply(listen, window, ["dragend", dragEnded, true]);
    // A dragstart that the page cancels starts no drag, and no dragend follows it; the release of the
    // button does, and no drag goes on after it.
    apply(listen, window, ["pointerup", dragEnded, true]);
    apply(listen, window, ["dragenter", refuse, true]);
    apply(listen, window, ["dragover", refuse, true]);
    apply(listen, window, ["drop", refuse, true]);
    apply(listen, window, ["dragleave", silence, true]);
  })();


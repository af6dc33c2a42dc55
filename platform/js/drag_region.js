  // Component: window drag regions. A primary-button press on an element that carries the attribute
  // data-shell-drag-region asks the window group to start dragging the window; a double press asks it
  // to toggle maximisation. Refusals are expected and kept quiet.
  const dragRegionAttribute = "data-shell-drag-region";
  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !(event.target instanceof Element)) return;
    if (!event.target.hasAttribute(dragRegionAttribute)) return;
    if (event.target.getAttribute(dragRegionAttribute) === "false") return;
    event.preventDefault();
    const request = event.detail === 2 ? "plugin:window|toggle_maximize" : "plugin:window|start_dragging";
    invoke(request).catch(() => {});
  }, true);

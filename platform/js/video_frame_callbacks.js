// HTMLVideoElement.requestVideoFrameCallback() and cancelVideoFrameCallback() for an engine that
// draws the page with the CPU, without compositing: its own requestVideoFrameCallback takes the
// callbacks there but never calls them. (Video frame callbacks, WICG; the backend's README has the
// measurements.) The callbacks run in the rendering step as the standard asks, from an animation frame
// in which the video has presented a new frame: the frame count of getVideoPlaybackQuality(), which the
// engine keeps in that mode too, or, for a paused video, a new media time (a seek).
(() => {
  "use strict";
  const video = window.HTMLVideoElement && HTMLVideoElement.prototype;
  if (!video || typeof video.requestVideoFrameCallback !== "function") return;
  // The page's own scripts may replace these later; ours keep the originals.
  const nextAnimationFrame = window.requestAnimationFrame.bind(window);
  const playbackQuality = video.getVideoPlaybackQuality;
  const videoWidth = Object.getOwnPropertyDescriptor(video, "videoWidth").get;
  const videoHeight = Object.getOwnPropertyDescriptor(video, "videoHeight").get;
  const readyState = Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, "readyState").get;
  const currentTime = Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, "currentTime").get;
  const paused = Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, "paused").get;
  const ended = Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, "ended").get;
  const haveCurrentData = 2;

  // Per element: its last callback identifier, its waiting callbacks, and the frame last seen.
  const elements = new WeakMap();
  const waiting = new Set();  // elements with callbacks to run
  let scheduled = false;

  const presented = (element) => {
    const quality = playbackQuality.call(element);
    return quality.totalVideoFrames - quality.droppedVideoFrames;
  };
  const report = (error) => {
    if (typeof window.reportError === "function") window.reportError(error);
    else setTimeout(() => { throw error; });
  };

  const renderingStep = (now) => {
    scheduled = false;
    for (const element of Array.from(waiting)) {
      const state = elements.get(element);
      if (state.callbacks.size === 0) {
        waiting.delete(element);
        continue;
      }
      if (readyState.call(element) < haveCurrentData) continue;
      const frames = presented(element);
      const mediaTime = currentTime.call(element);
      // The media clock moves between frames while the video plays, and jumps to the end when it ends:
      // only a new frame counts, or, for a paused video, a new time (a seek, whose frame this engine
      // does not count).
      const sought = paused.call(element) && !ended.call(element) && mediaTime !== state.mediaTime;
      if (frames === state.frames && !sought) continue;
      state.frames = frames;
      state.mediaTime = mediaTime;
      // Callbacks registered while these run wait for the next frame.
      const callbacks = state.callbacks;
      state.callbacks = new Map();
      waiting.delete(element);
      const metadata = {
        presentationTime: now,
        expectedDisplayTime: now,
        width: videoWidth.call(element),
        height: videoHeight.call(element),
        mediaTime,
        presentedFrames: frames,
      };
      for (const callback of callbacks.values()) {
        try {
          callback.call(element, now, Object.assign({}, metadata));
        } catch (error) {
          report(error);
        }
      }
    }
    schedule();
  };
  const schedule = () => {
    if (scheduled || waiting.size === 0) return;
    scheduled = true;
    nextAnimationFrame(renderingStep);
  };

  const methods = {
    requestVideoFrameCallback(callback) {
      if (!(this instanceof HTMLVideoElement)) throw new TypeError("Can only call HTMLVideoElement.requestVideoFrameCallback on instances of HTMLVideoElement");
      if (typeof callback !== "function") throw new TypeError("Argument 1 ('callback') to HTMLVideoElement.requestVideoFrameCallback must be a function");
      let state = elements.get(this);
      if (!state) {
        state = {lastIdentifier: 0, callbacks: new Map(), frames: 0, mediaTime: NaN};
        elements.set(this, state);
      }
      if (state.callbacks.size === 0) {
        // Only a frame presented from now on counts.
        const ready = readyState.call(this) >= haveCurrentData;
        state.frames = ready ? presented(this) : 0;
        state.mediaTime = ready ? currentTime.call(this) : NaN;
      }
      state.lastIdentifier += 1;
      state.callbacks.set(state.lastIdentifier, callback);
      waiting.add(this);
      schedule();
      return state.lastIdentifier;
    },
    cancelVideoFrameCallback(handle) {
      if (!(this instanceof HTMLVideoElement)) throw new TypeError("Can only call HTMLVideoElement.cancelVideoFrameCallback on instances of HTMLVideoElement");
      const state = elements.get(this);
      if (state) state.callbacks.delete(Number(handle));
    },
  };
  for (const name of Object.keys(methods)) {
    Object.defineProperty(video, name, {value: methods[name], writable: true, enumerable: true, configurable: true});
  }
})();

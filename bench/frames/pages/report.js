// Times the page's own animation frames and hands them to the benchmark that serves it.
// The page's address says how long to warm up and to measure (?warmup=ms&measure=ms). After the warm-up
// the page posts /report/start (the benchmark reads the processes' CPU times then); after the measured
// time it posts every requestAnimationFrame time stamp of the window to /report/frames (and reads them
// once more). The window's first and last stamps stay in benchFrames.window for the scene's own report.
"use strict";
(() => {
  const query = new URLSearchParams(location.search);
  const warmup = Number(query.get("warmup") || 2000), measure = Number(query.get("measure") || 6000);
  const post = (kind, body) => fetch("/report/" + kind, {method: "POST", body: JSON.stringify(body),
                                                          headers: {"Content-Type": "application/json"}});
  const view = () => ({width: innerWidth, height: innerHeight, devicePixelRatio, userAgent: navigator.userAgent});
  let stamps = null, started = 0;
  function tick(t) {
    if (stamps) {
      stamps.push(t);
      if (t - started >= measure) {
        const done = stamps;
        stamps = null;
        window.benchFrames.window = [started, t];
        post("frames", Object.assign(view(), {stamps: done}));
        return;
      }
    }
    requestAnimationFrame(tick);
  }
  addEventListener("load", () => setTimeout(() => requestAnimationFrame((t) => {
    post("start", view());
    started = t;
    stamps = [t];
    requestAnimationFrame(tick);
  }), warmup));
  window.benchFrames = {measure};
})();

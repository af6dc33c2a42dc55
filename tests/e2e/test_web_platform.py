"""The web platform in the Linux shell as in a browser tab: one probe page of the capabilities browser
games use, served with and without cross-origin isolation (COOP same-origin + COEP require-corp).
What this engine cannot do is asserted as absent, so that an engine that gains it fails here and the
backend's README is brought up to date (platform/src/gtk/README.md says why each is missing)."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from e2e_support import DisplayTestCase

ISOLATION = [("Cross-Origin-Opener-Policy", "same-origin"), ("Cross-Origin-Embedder-Policy", "require-corp")]

PROBE = b"""<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>probe</title></head>
<body><video id="clip" muted playsinline></video><script>
const within = (promise, ms, late) => Promise.race([promise, new Promise(r => setTimeout(() => r(late), ms))]);
const probes = {
  // Memory a worker writes and the page reads: shared, not copied.
  async sharedMemory() {
    if (typeof SharedArrayBuffer !== "function") return "absent";
    const memory = new Int32Array(new SharedArrayBuffer(8));
    const worker = new Worker(URL.createObjectURL(new Blob(
      ["onmessage = e => { Atomics.store(e.data, 0, 42); postMessage('stored'); };"], {type: "text/javascript"})));
    await within(new Promise(r => { worker.onmessage = r; worker.postMessage(memory); }), 5000);
    return Atomics.load(memory, 0) === 42 ? "shared" : "copied";
  },
  // Two peers in the page, their data channel open and carrying one message.
  async dataChannel() {
    if (typeof RTCPeerConnection !== "function") return "absent";
    const a = new RTCPeerConnection(), b = new RTCPeerConnection();
    a.onicecandidate = e => e.candidate && b.addIceCandidate(e.candidate);
    b.onicecandidate = e => e.candidate && a.addIceCandidate(e.candidate);
    const received = new Promise(r => { b.ondatachannel = e => { e.channel.onmessage = m => r(m.data); }; });
    const channel = a.createDataChannel("probe");
    channel.onopen = () => channel.send("carried");
    await a.setLocalDescription(await a.createOffer());
    await b.setRemoteDescription(a.localDescription);
    await b.setLocalDescription(await b.createAnswer());
    await a.setRemoteDescription(b.localDescription);
    return within(received, 10000, "not carried");
  },
  async clearKey() {
    if (!navigator.requestMediaKeySystemAccess) return "absent";
    const access = await navigator.requestMediaKeySystemAccess("org.w3.clearkey", [{
      initDataTypes: ["cenc"], videoCapabilities: [{contentType: 'video/mp4; codecs="avc1.42E01E"'}]}]);
    return access.keySystem;
  },
  async storage() {
    if (!navigator.storage || !navigator.storage.estimate) return "absent";
    const estimate = await navigator.storage.estimate();
    return `quota ${estimate.quota > 0 ? "given" : estimate.quota}, persist ${typeof navigator.storage.persist}`;
  },
  // The origin-private file system: a file written and read back.
  async fileSystem() {
    if (!navigator.storage || !navigator.storage.getDirectory) return "absent";
    const file = await (await navigator.storage.getDirectory()).getFileHandle("probe.txt", {create: true});
    const writer = await file.createWritable();
    await writer.write("written");
    await writer.close();
    return (await file.getFile()).text();
  },
  async webglInWorker() {
    const worker = new Worker(URL.createObjectURL(new Blob(
      ["postMessage(Boolean(new OffscreenCanvas(4, 4).getContext('webgl')));"], {type: "text/javascript"})));
    return within(new Promise(r => { worker.onmessage = e => r(e.data); }), 5000, "no answer");
  },
  async screenOrientation() {
    return screen.orientation ? screen.orientation.type : "absent";
  },
  async gamepadRumble() {
    return typeof GamepadHapticActuator === "function" ? "present" : "absent";
  },
  async mediaCapture() {
    return navigator.mediaDevices ? typeof navigator.mediaDevices.getUserMedia : "absent";
  },
  // The clip plays to its end, decoded at its size.
  async h264() {
    const video = document.getElementById("clip");
    const played = new Promise(r => {
      video.onended = () => r(`ended ${video.videoWidth}x${video.videoHeight}`);
      video.onerror = () => r("error " + (video.error && video.error.code));
    });
    video.src = "clip.mp4";
    video.play().catch(() => {});
    return within(played, 15000, "not played");
  },
  // A callback on every frame the clip presents, with the frame's size and count, and on the frame a
  // seek of the paused video shows; a cancelled one never.
  async videoFrameCallback() {
    const video = document.createElement("video");
    video.muted = true;
    document.body.append(video);
    if (typeof video.requestVideoFrameCallback !== "function") return "absent";
    const frames = [];
    let cancelledCalled = false;
    const cancelled = video.requestVideoFrameCallback(() => { cancelledCalled = true; });
    video.cancelVideoFrameCallback(cancelled);
    const onFrame = (now, metadata) => { frames.push(metadata); video.requestVideoFrameCallback(onFrame); };
    video.requestVideoFrameCallback(onFrame);
    const played = new Promise(r => { video.onended = r; video.onerror = r; });
    video.src = "clip.mp4";
    video.play().catch(() => {});
    await within(played, 15000);
    await new Promise(r => setTimeout(r, 200));
    if (frames.length === 0) return "not called back";
    const played_frames = frames.splice(0);
    video.currentTime = 0.5;
    await new Promise(r => setTimeout(r, 1000));
    const seek = frames.length === 1 && frames[0].mediaTime === 0.5 ? "after a seek once" : `after a seek ${JSON.stringify(frames)}`;
    frames.splice(0, frames.length, ...played_frames);
    const sizes = [...new Set(frames.map(f => `${f.width}x${f.height}`))].join(" ");
    const inOrder = frames.every((f, i) => i === 0 || (f.presentedFrames > frames[i - 1].presentedFrames &&
                                                       f.mediaTime >= frames[i - 1].mediaTime));
    return `called back, ${sizes}, ${inOrder ? "frames in order" : "frames out of order"}, ${seek}` +
           (cancelledCalled ? ", the cancelled one too" : "");
  },
  // The same video in fragments, through Media Source Extensions.
  async mediaSource() {
    const type = 'video/mp4; codecs="avc1.42E01E"';
    if (!window.MediaSource) return "absent";
    if (!MediaSource.isTypeSupported(type)) return "unsupported";
    const bytes = await (await fetch("fragments.mp4")).arrayBuffer();
    const source = new MediaSource();
    const video = document.createElement("video");
    video.muted = true;
    video.src = URL.createObjectURL(source);
    await new Promise(r => source.addEventListener("sourceopen", r, {once: true}));
    const buffer = source.addSourceBuffer(type);
    buffer.appendBuffer(bytes);
    await new Promise(r => buffer.addEventListener("updateend", r, {once: true}));
    source.endOfStream();
    const played = new Promise(r => {
      video.onended = () => r(`ended ${video.videoWidth}x${video.videoHeight}`);
      video.onerror = () => r("error " + (video.error && video.error.code));
    });
    video.play().catch(() => {});
    return within(played, 15000, "not played");
  },
};
(async () => {
  const results = {isolated: String(self.crossOriginIsolated)};
  for (const [name, probe] of Object.entries(probes)) {
    try { results[name] = String(await probe()); } catch (error) { results[name] = "error: " + error; }
  }
  fetch("/report/probe?results=" + encodeURIComponent(JSON.stringify(results)));
})();
</script></body></html>
"""

# What every page gets, isolated or not.
EVERY_PAGE = {
    # This engine is built without WebRTC and without encrypted media, whatever its settings say.
    "dataChannel": "absent",
    "clearKey": "absent",
    "storage": "quota given, persist function",
    # Left off: the engine writes to the origin-private file system only together with sync access
    # handles, which its storage backend refuses (see the README).
    "fileSystem": "absent",
    "webglInWorker": "true",
    "screenOrientation": "landscape-primary",
    "gamepadRumble": "present",
    "mediaCapture": "function",
    "h264": "ended 64x48",
    "mediaSource": "ended 64x48",
    # Also without a GPU, where the engine draws without compositing (see the README).
    "videoFrameCallback": "called back, 64x48, frames in order, after a seek once",
}

CASES = [
    # (path, headers, what differs)
    ("/plain/", [], {"isolated": "false", "sharedMemory": "absent"}),
    # Shared memory on cross-origin-isolated pages only, as in a browser (test_shared_memory.py).
    ("/isolated/", ISOLATION, {"isolated": "true", "sharedMemory": "shared"}),
]


def make_clip(fragmented):
    """One second of H.264 video (64x48) in MP4 (fragmented for Media Source Extensions), made with the
    machine's GStreamer, as bytes."""
    launcher = shutil.which("gst-launch-1.0")
    if launcher is None:
        raise AssertionError("the web platform test needs gst-launch-1.0 (Debian package gstreamer1.0-tools): "
                             "run scripts/setup")
    folder = tempfile.mkdtemp(prefix="talvenor-clip-")
    try:
        path = os.path.join(folder, "clip.mp4")
        done = subprocess.run([launcher, "-q", "videotestsrc", "num-buffers=15", "!",
                               "video/x-raw,width=64,height=48,framerate=15/1", "!", "openh264enc", "!",
                               "h264parse", "!", "mp4mux", *(["fragment-duration=200"] if fragmented else []),
                               "!", "filesink", f"location={path}"],
                              capture_output=True, text=True, timeout=60)
        if done.returncode != 0 or not os.path.exists(path):
            raise AssertionError("cannot make the H.264 clip (openh264enc is in gstreamer1.0-plugins-bad): "
                                 + done.stderr)
        with open(path, "rb") as reader:
            return reader.read()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


class WebPlatformTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        clip, fragments = make_clip(fragmented=False), make_clip(fragmented=True)
        cls.pages = {}
        for path, headers, _ in CASES:
            cls.pages[path] = ("text/html; charset=utf-8", PROBE, headers)
            cls.pages[path + "clip.mp4"] = ("video/mp4", clip, headers)
            cls.pages[path + "fragments.mp4"] = ("video/mp4", fragments, headers)
        super().setUpClass()

    def test_the_probe_page_with_and_without_cross_origin_isolation(self):
        for path, _, differs in CASES:
            with self.subTest(path=path):
                home = os.path.join(self.home, path.strip("/"))
                os.makedirs(home)
                shell = self.start(self.server.origin + path, home=home)
                try:
                    fields, _ = self.server.report("probe", timeout=60)
                except AssertionError as error:
                    raise AssertionError(f"{error}; stderr: {shell.stderr().decode(errors='replace')}") from None
                results = json.loads(fields["results"])
                self.assertEqual(results, {**EVERY_PAGE, **differs},
                                 f"stderr: {shell.stderr().decode(errors='replace')}")
                shell.stop()


if __name__ == "__main__":
    unittest.main()

// Frostfall: the demo game the Talvenor shell opens by default.
// Catch falling crystals, dodge the shards, pulse to shatter them; the best score survives reloads.
'use strict';
(() => {
  const BEST_KEY = 'talvenor.demo.bestScore';
  const TOP = 58, BOTTOM = 34;              // room kept free for the header bar and the help line
  const COLORS = { gem: '#7fe3ff', shard: '#ff5d7a', player: '#fff3c4' };

  const canvas = document.getElementById('game');
  const g = canvas.getContext('2d');
  const $ = (id) => document.getElementById(id);
  const rand = (a, b) => a + Math.random() * (b - a);
  const clamp = (v, a, b) => Math.min(b, Math.max(a, v));

  // ---- storage: a blocked or full localStorage must never stop the game ----
  function loadBest() {
    try { return Math.max(0, parseInt(localStorage.getItem(BEST_KEY), 10) || 0); } catch { return 0; }
  }
  function saveBest(v) {
    try { localStorage.setItem(BEST_KEY, String(v)); } catch { /* keep playing without it */ }
  }

  // ---- sound: everything is synthesised, nothing is downloaded ----
  const sound = (() => {
    let ac = null, master = null, muted = false, greeted = false;
    try {
      ac = new AudioContext();
      master = ac.createGain();
      master.gain.value = 0.5;
      master.connect(ac.destination);
    } catch { ac = null; }
    // Effects are only scheduled on a running context: a suspended one would replay them all at once later.
    const live = () => ac && ac.state === 'running' && !muted;

    function tone(freq, at, dur, { type = 'sine', gain = 0.15, slide = 1 } = {}) {
      const t = ac.currentTime + at, o = ac.createOscillator(), a = ac.createGain();
      o.type = type;
      o.frequency.setValueAtTime(freq, t);
      if (slide !== 1) o.frequency.exponentialRampToValueAtTime(freq * slide, t + dur);
      a.gain.setValueAtTime(0.0001, t);
      a.gain.exponentialRampToValueAtTime(gain, t + 0.012);
      a.gain.exponentialRampToValueAtTime(0.0001, t + dur);
      o.connect(a).connect(master);
      o.start(t);
      o.stop(t + dur + 0.05);
    }
    function noise(dur, gain, cutoff) {
      const buf = ac.createBuffer(1, Math.ceil(ac.sampleRate * dur), ac.sampleRate), d = buf.getChannelData(0);
      for (let i = 0; i < d.length; i++) d[i] = (Math.random() * 2 - 1) * (1 - i / d.length) ** 2;
      const src = ac.createBufferSource(), f = ac.createBiquadFilter(), a = ac.createGain();
      src.buffer = buf; f.frequency.value = cutoff; a.gain.value = gain;
      src.connect(f).connect(a).connect(master);
      src.start();
    }
    function ambient() {
      // A quiet, slowly breathing open fifth under the whole session.
      const pad = ac.createGain(), lfo = ac.createOscillator(), depth = ac.createGain(), f = ac.createBiquadFilter();
      pad.gain.value = 0.035; depth.gain.value = 0.02; lfo.frequency.value = 0.08; f.frequency.value = 700;
      lfo.connect(depth).connect(pad.gain);
      for (const [hz, det] of [[110, -6], [164.81, 5], [220, 3]]) {
        const o = ac.createOscillator();
        o.type = 'triangle'; o.frequency.value = hz; o.detune.value = det;
        o.connect(f);
        o.start();
      }
      f.connect(pad).connect(master);
      lfo.start();
    }
    function chime() { [659.25, 830.61, 987.77, 1318.51].forEach((hz, i) => tone(hz, i * 0.09, 1.6, { gain: 0.1 })); }
    function greet() {
      if (greeted || !ac || ac.state !== 'running') return;
      greeted = true;
      if (!muted) chime();
    }
    const PENTA = [523.25, 587.33, 659.25, 783.99, 880, 1046.5, 1174.66, 1318.51];
    let onChange = () => {};
    let started = Promise.resolve();
    if (ac) {
      ambient();
      ac.addEventListener('statechange', () => { greet(); onChange(); });
      started = ac.resume().then(greet, () => {});
      greet();
    }
    return {
      started,
      state: () => (ac ? ac.state : 'unavailable'),
      muted: () => muted,
      onChange: (fn) => { onChange = fn; },
      // Browsers that block autoplay let the first key or click start the sound.
      unlock() { if (ac && ac.state === 'suspended') ac.resume().catch(() => {}); },
      toggleMute() {
        muted = !muted;
        if (master) master.gain.setTargetAtTime(muted ? 0 : 0.5, ac.currentTime, 0.05);
        onChange();
      },
      gem(step) { if (live()) tone(PENTA[step % PENTA.length], 0, 0.35, { type: 'triangle', gain: 0.14, slide: 1.01 }); },
      shatter() { if (live()) tone(rand(1300, 1900), 0, 0.14, { type: 'square', gain: 0.035, slide: 1.6 }); },
      pulse() { if (live()) tone(620, 0, 0.4, { type: 'triangle', gain: 0.14, slide: 0.3 }); },
      hit() { if (live()) { noise(0.4, 0.35, 1100); tone(190, 0, 0.45, { type: 'sawtooth', gain: 0.07, slide: 0.35 }); } },
      start() { if (live()) [392, 523.25, 783.99].forEach((hz, i) => tone(hz, i * 0.06, 0.4, { gain: 0.1 })); },
      over() { if (live()) [523.25, 415.3, 329.63, 261.63].forEach((hz, i) => tone(hz, i * 0.16, 0.7, { type: 'triangle', gain: 0.1 })); },
    };
  })();

  // ---- state ----
  let W = 0, H = 0, dpr = 1, sky = null;
  const player = { x: 0, y: 0, vx: 0, vy: 0, r: 13 };
  const game = {
    state: 'title', paused: false, score: 0, best: loadBest(), record: false,
    lives: 3, t: 0, spawn: 0, cool: 0, invuln: 0, shake: 0, gems: 0,
    items: [], rings: [], parts: [],
  };
  const flakes = Array.from({ length: 140 }, () => ({ x: Math.random(), y: Math.random(), z: rand(0.3, 1) }));
  const keys = new Set();
  let mouse = null;                          // where the pointer steers to, while it is in charge

  // ---- canvas sizing: backing store in device pixels, drawing in CSS pixels ----
  function resize() {
    dpr = window.devicePixelRatio || 1;
    W = window.innerWidth; H = window.innerHeight;
    canvas.width = Math.round(W * dpr); canvas.height = Math.round(H * dpr);
    sky = g.createLinearGradient(0, 0, 0, H);
    sky.addColorStop(0, '#0b1430'); sky.addColorStop(0.6, '#070b16'); sky.addColorStop(1, '#04060d');
    if (game.state === 'title') { player.x = W / 2; player.y = H * 0.72; }
    player.x = clamp(player.x, player.r, W - player.r);
    player.y = clamp(player.y, TOP + player.r, H - BOTTOM - player.r);
    watchDpr();
  }
  // Moving the window to a monitor with another scale changes the ratio without a resize event.
  let dprQuery = null;
  function watchDpr() {
    if (dprQuery) dprQuery.removeEventListener('change', resize);
    dprQuery = matchMedia(`(resolution: ${dpr}dppx)`);
    dprQuery.addEventListener('change', resize);
  }

  // ---- HUD ----
  function hud() {
    $('score').textContent = game.score;
    $('best').textContent = game.best;
    const st = sound.state();
    $('sound').textContent = sound.muted() ? '♪ off' : st === 'running' ? '♪ on' : st === 'suspended' ? '♪ press a key' : '♪ n/a';
  }
  sound.onChange(hud);
  function addScore(n) {
    game.score += n;
    if (game.score > game.best) { game.best = game.score; game.record = true; saveBest(game.best); }
    hud();
  }

  // ---- game flow ----
  function start() {
    Object.assign(game, { state: 'play', paused: false, score: 0, record: false, lives: 3, t: 0, spawn: 0.6,
      cool: 0, invuln: 1, shake: 0, gems: 0, items: [], rings: [] });
    Object.assign(player, { x: W / 2, y: H * 0.72, vx: 0, vy: 0 });
    sound.start();
    hud();
  }
  function gameOver() {
    game.state = 'over';
    saveBest(game.best);
    sound.over();
  }
  function act() {
    if (game.state !== 'play') return start();
    if (game.paused) { game.paused = false; return; }
    if (game.cool > 0) return;
    game.rings.push({ x: player.x, y: player.y, r: player.r, max: 160 });
    game.cool = 1.6;
    sound.pulse();
  }
  function burst(x, y, color, n, speed) {
    for (let i = 0; i < n; i++) {
      const a = rand(0, Math.PI * 2), s = rand(0.2, 1) * speed;
      game.parts.push({ x, y, vx: Math.cos(a) * s, vy: Math.sin(a) * s, life: rand(0.4, 0.9), color });
    }
  }
  function spawn() {
    const d = 1 + game.t / 40, gem = Math.random() < 0.34, x = rand(20, W - 20);
    const vy = gem ? rand(100, 160) : rand(130, 210) * d ** 0.7;
    // Some shards are thrown at the lantern, so standing still is never safe.
    const aimed = !gem && Math.random() < 0.3 + Math.min(0.3, game.t / 200);
    const vx = aimed ? (player.x - x) * vy / Math.max(80, player.y - TOP) : rand(-30, 30);
    game.items.push({ kind: gem ? 'gem' : 'shard', x, y: TOP - 30, vx, vy, r: gem ? 11 : 10, rot: rand(0, 6), spin: rand(-2, 2) });
  }

  // ---- input ----
  const DIRS = { ArrowLeft: [-1, 0], KeyA: [-1, 0], ArrowRight: [1, 0], KeyD: [1, 0],
    ArrowUp: [0, -1], KeyW: [0, -1], ArrowDown: [0, 1], KeyS: [0, 1] };
  addEventListener('keydown', (e) => {
    sound.unlock();
    if (DIRS[e.code]) { keys.add(e.code); mouse = null; e.preventDefault(); }
    if (e.repeat) return;
    if (e.code === 'Space' || e.code === 'Enter') { act(); e.preventDefault(); }
    if (e.code === 'KeyP' && game.state === 'play') game.paused = !game.paused;
    if (e.code === 'KeyM') sound.toggleMute();
  });
  addEventListener('keyup', (e) => keys.delete(e.code));
  canvas.addEventListener('pointermove', (e) => { mouse = { x: e.clientX, y: e.clientY }; });
  canvas.addEventListener('pointerdown', (e) => { sound.unlock(); mouse = { x: e.clientX, y: e.clientY }; act(); });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  addEventListener('blur', () => { keys.clear(); if (game.state === 'play') game.paused = true; });
  addEventListener('resize', resize);

  // ---- simulation ----
  function steer(dt) {
    let tx = 0, ty = 0;
    for (const k of keys) { tx += DIRS[k][0]; ty += DIRS[k][1]; }
    const len = Math.hypot(tx, ty);
    if (len) { tx = tx / len * 430; ty = ty / len * 430; }
    else if (mouse) {
      tx = (mouse.x - player.x) * 9; ty = (mouse.y - player.y) * 9;
      const s = Math.hypot(tx, ty);
      if (s > 560) { tx *= 560 / s; ty *= 560 / s; }
    }
    const k = 1 - Math.exp(-dt * 14);        // frame-rate independent easing towards the wanted velocity
    player.vx += (tx - player.vx) * k; player.vy += (ty - player.vy) * k;
    player.x = clamp(player.x + player.vx * dt, player.r, W - player.r);
    player.y = clamp(player.y + player.vy * dt, TOP + player.r, H - BOTTOM - player.r);
  }
  function update(dt) {
    for (const f of flakes) { f.y += dt * 0.03 * f.z; f.x += dt * 0.006 * Math.sin(f.y * 9 + f.z * 5); if (f.y > 1) f.y -= 1; }
    game.parts = game.parts.filter((p) => (p.life -= dt) > 0);
    for (const p of game.parts) { p.x += p.vx * dt; p.y += p.vy * dt; p.vx *= 0.96; p.vy = p.vy * 0.96 + 40 * dt; }
    if (game.paused) return;
    for (const it of game.items) { it.x += it.vx * dt; it.y += it.vy * dt; it.rot += it.spin * dt; }
    if (game.state !== 'play') { game.items = game.items.filter((it) => it.y < H + 40); return; }

    game.t += dt;
    game.cool = Math.max(0, game.cool - dt);
    game.invuln = Math.max(0, game.invuln - dt);
    game.shake = Math.max(0, game.shake - dt);
    if ((game.spawn -= dt) <= 0) { spawn(); game.spawn = Math.max(0.12, 0.6 / (1 + game.t / 30)); }
    steer(dt);

    for (const ring of game.rings) ring.r += 560 * dt;
    game.rings = game.rings.filter((r) => r.r < r.max);
    for (const it of game.items) {
      if (it.kind === 'shard' && game.rings.some((r) => Math.hypot(it.x - r.x, it.y - r.y) < r.r + it.r)) {
        it.dead = true; burst(it.x, it.y, COLORS.shard, 10, 220); addScore(5); sound.shatter();
        continue;
      }
      if (Math.hypot(it.x - player.x, it.y - player.y) > it.r + player.r) continue;
      if (it.kind === 'gem') {
        it.dead = true; burst(it.x, it.y, COLORS.gem, 14, 180); addScore(10); sound.gem(game.gems++);
      } else if (game.invuln <= 0) {
        it.dead = true; burst(player.x, player.y, COLORS.shard, 26, 320);
        game.invuln = 1.5; game.shake = 0.35; sound.hit();
        if (--game.lives <= 0) gameOver();
      }
    }
    game.items = game.items.filter((it) => !it.dead && it.y < H + 40);
  }

  // ---- drawing ----
  function glow(color, blur) { g.shadowColor = color; g.shadowBlur = blur; }
  function drawGem(it) {
    g.save(); g.translate(it.x, it.y); g.rotate(it.rot);
    glow(COLORS.gem, 12); g.strokeStyle = COLORS.gem; g.lineWidth = 2; g.lineCap = 'round';
    g.beginPath();
    for (let i = 0; i < 6; i++) {
      const a = i * Math.PI / 3, c = Math.cos(a), s = Math.sin(a);
      g.moveTo(0, 0); g.lineTo(c * it.r, s * it.r);
      g.moveTo(c * it.r * 0.55 - s * 4, s * it.r * 0.55 + c * 4); g.lineTo(c * it.r * 0.55 + s * 4, s * it.r * 0.55 - c * 4);
    }
    g.stroke(); g.restore();
  }
  function drawShard(it) {
    g.save(); g.translate(it.x, it.y); g.rotate(Math.atan2(it.vy, it.vx) - Math.PI / 2);
    glow(COLORS.shard, 10); g.fillStyle = COLORS.shard;
    g.beginPath(); g.moveTo(0, it.r * 1.7); g.lineTo(it.r * 0.55, -it.r * 0.3); g.lineTo(0, -it.r); g.lineTo(-it.r * 0.55, -it.r * 0.3);
    g.closePath(); g.fill(); g.restore();
  }
  function drawPlayer() {
    if (game.invuln > 0 && game.state === 'play' && Math.floor(game.t * 12) % 2) return;
    const { x, y, r } = player;
    const halo = g.createRadialGradient(x, y, 0, x, y, r * 3);
    halo.addColorStop(0, '#fff3c455'); halo.addColorStop(1, '#fff3c400');
    g.fillStyle = halo; g.beginPath(); g.arc(x, y, r * 3, 0, Math.PI * 2); g.fill();
    glow(COLORS.player, 18); g.fillStyle = COLORS.player;
    g.beginPath(); g.arc(x, y, r, 0, Math.PI * 2); g.fill();
    g.shadowBlur = 0;
    if (game.state === 'play') {                 // the pulse charge as an arc round the lantern
      g.strokeStyle = game.cool > 0 ? '#7f8db0' : COLORS.gem; g.lineWidth = 2;
      g.beginPath(); g.arc(x, y, r + 6, -Math.PI / 2, -Math.PI / 2 + Math.PI * 2 * (1 - game.cool / 1.6)); g.stroke();
    }
  }
  // The aurora is drawn small and scaled up: the upscaling blurs its edges for free.
  const aurora = document.createElement('canvas'), ag = aurora.getContext('2d');
  const AURORA_SCALE = 8;
  function drawAurora(now) {
    const w = Math.ceil(W / AURORA_SCALE) + 1, h = Math.ceil(H / AURORA_SCALE) + 1;
    if (aurora.width !== w || aurora.height !== h) { aurora.width = w; aurora.height = h; }
    ag.clearRect(0, 0, w, h);
    for (let b = 0; b < 2; b++) {
      const base = H * (0.2 + b * 0.12), thick = 50 + b * 24;
      const wave = (x) => base + Math.sin(x / 180 + now / 3000 * (b + 1)) * 40 + Math.sin(x / 67 + now / 1700) * 12;
      ag.fillStyle = b ? 'rgba(43,214,160,0.10)' : 'rgba(90,125,255,0.12)';
      ag.beginPath();
      const n = Math.ceil(W / 24);
      for (let i = 0; i <= n; i++) ag.lineTo(i * 24 / AURORA_SCALE, (wave(i * 24) - thick / 2) / AURORA_SCALE);
      for (let i = n; i >= 0; i--) ag.lineTo(i * 24 / AURORA_SCALE, (wave(i * 24 + 40) + thick / 2) / AURORA_SCALE);
      ag.closePath(); ag.fill();
    }
    g.imageSmoothingEnabled = true; g.imageSmoothingQuality = 'high';
    g.globalCompositeOperation = 'lighter';
    g.drawImage(aurora, 0, 0, w * AURORA_SCALE, h * AURORA_SCALE);
    g.globalCompositeOperation = 'source-over';
  }
  function drawBackdrop(now) {
    g.fillStyle = sky; g.fillRect(0, 0, W, H);
    drawAurora(now);
    g.fillStyle = '#dbe7ff';
    for (const f of flakes) { g.globalAlpha = f.z * 0.55; g.beginPath(); g.arc(f.x * W, f.y * H, f.z * 1.6, 0, Math.PI * 2); g.fill(); }
    g.globalAlpha = 1;
  }
  function text(s, y, size, color, weight = 400) {
    g.font = `${weight} ${size}px system-ui, "Segoe UI", "DejaVu Sans", sans-serif`;
    g.fillStyle = color; g.textAlign = 'center'; g.textBaseline = 'middle';
    g.fillText(s, W / 2, y);
  }
  function drawOverlay() {
    const cy = H * 0.42;
    if (game.state === 'title') {
      glow(COLORS.gem, 20); text('FROSTFALL', cy - 40, 64, COLORS.gem, 600); g.shadowBlur = 0;
      text('Catch the crystals, dodge the red shards, pulse to shatter them.', cy + 20, 18, '#dbe7ff');
      text('Press Space or click to start', cy + 64, 20, COLORS.player, 600);
    } else if (game.state === 'over') {
      text('The frost wins', cy - 40, 48, COLORS.shard, 600);
      text(`Score ${game.score}   ·   Best ${game.best}`, cy + 14, 22, '#dbe7ff');
      if (game.record) text('A new best!', cy + 48, 18, COLORS.gem, 600);
      text('Press Space or click to play again', cy + 88, 20, COLORS.player, 600);
    } else if (game.paused) {
      text('Paused', cy, 44, '#dbe7ff', 600);
      text('Press Space, click or P to go on', cy + 46, 18, '#7f8db0');
    }
  }
  function draw(now) {
    g.setTransform(dpr, 0, 0, dpr, 0, 0);
    drawBackdrop(now);
    if (game.shake > 0) g.translate(rand(-1, 1) * game.shake * 18, rand(-1, 1) * game.shake * 18);
    for (const it of game.items) (it.kind === 'gem' ? drawGem : drawShard)(it);
    g.shadowBlur = 0;
    for (const r of game.rings) {
      g.strokeStyle = `rgba(127,227,255,${1 - r.r / r.max})`; g.lineWidth = 3;
      g.beginPath(); g.arc(r.x, r.y, r.r, 0, Math.PI * 2); g.stroke();
    }
    for (const p of game.parts) { g.globalAlpha = Math.min(1, p.life * 2); g.fillStyle = p.color; g.fillRect(p.x - 1.5, p.y - 1.5, 3, 3); }
    g.globalAlpha = 1;
    drawPlayer();
    if (game.state === 'play') for (let i = 0; i < game.lives; i++) {
      glow(COLORS.player, 8); g.fillStyle = COLORS.player;
      g.beginPath(); g.arc(26 + i * 20, TOP + 14, 6, 0, Math.PI * 2); g.fill();
    }
    g.shadowBlur = 0;
    drawOverlay();
  }

  let last = performance.now();
  function frame(now) {
    update(Math.min(0.05, (now - last) / 1000));
    last = now;
    draw(now);
    requestAnimationFrame(frame);
  }

  // ---- load report: tells the serving harness the page is up and painted (only ever to our own origin) ----
  // The second animation frame after load comes after the first frame has been painted.
  const twoFrames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  function report() {
    const path = new URLSearchParams(location.search).get('report');
    if (!path) return;
    let url;
    try { url = new URL(path, location.href); } catch { return; }
    if (url.origin !== location.origin) return;
    const settled = Promise.race([sound.started, new Promise((r) => setTimeout(r, 500))]).then(twoFrames);
    settled.then(() => fetch(url, { method: 'POST', body: JSON.stringify({
      loaded: true, painted: true, bestScore: game.best, userAgent: navigator.userAgent, audio: sound.state() }) }))
      .catch(() => {});
  }

  window.talvenorDemo = { game, sound };    // for poking at from a console or a test
  resize();
  hud();
  requestAnimationFrame(frame);
  if (document.readyState === 'complete') report(); else addEventListener('load', report);
})();

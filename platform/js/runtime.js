// The page runtime, run before any script of every document and frame. The shell fills in the
// operating system's name, the scheme of its local origins, the per-run token that every bridge request
// carries, and the components below, which share this function's scope.
(function () {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__SHELL_INTERNALS__")) return;

  const os = "@OS_NAME@";
  const localProtocol = "@LOCAL_PROTOCOL@";
  const token = "@TOKEN@";
  // The address of a local scheme as this web view reaches it.
  const localAddress = (scheme) =>
    localProtocol === "http" ? "http://" + scheme + ".localhost/" : scheme + "://localhost/";
  const internals = { os: os, localProtocol: localProtocol };

  // A random id that is a JavaScript safe integer.
  const randomId = () => {
    const words = new Uint32Array(2);
    window.crypto.getRandomValues(words);
    return (words[0] >>> 11) * 4294967296 + words[1];
  };

/*@COMPONENTS@*/

  // Marks the page as running inside the shell; the object cannot be replaced or changed.
  Object.defineProperty(window, "__SHELL_INTERNALS__", { value: Object.freeze(internals) });
})();

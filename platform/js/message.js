// The message bridge: a frozen page-level object whose only function posts one text to the web view's
// host. The shell fills in the function that posts.
(function () {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "ipc")) return;
  const post = @POST_MESSAGE@;
  Object.defineProperty(window, "ipc", {
    value: Object.freeze({ postMessage: (message) => post(String(message)) }),
  });
})();

// What one web view's navigations mean for shared memory (SharedArrayBuffer) on a backend whose
// engine cannot say at launch which web process will hold a cross-origin-isolated page: a process
// launched while the view navigates may, and may be allowed shared memory; a page that then turns
// out not to be isolated in such a process is loaded again, once per navigation, and that load
// must not meet shared memory again, or the two would loop.
#pragma once

namespace platform::detail {

class SharedMemoryNavigation {
 public:
  // A main-frame load of the view started: the reload this asked for, or a navigation of its own
  // (the page's, the player's), which may be loaded again once more.
  void load_started() {
    navigating_ = true;
    if (reload_asked_) {
      reload_asked_ = false;
      reloading_ = true;
    } else {
      reloading_ = false;
      reloaded_ = false;
    }
  }

  // The load committed, finished or failed.
  void load_ended() {
    navigating_ = false;
    reloading_ = false;
  }

  // A process launched now may become this view's isolated page: it may be allowed shared memory.
  bool launch_may_share() const { return navigating_ && !reload_under_way(); }

  // This view's reload without shared memory is asked for or under way: no process launched now
  // may share memory, whatever another view does.
  bool reload_under_way() const { return reload_asked_ || reloading_; }

  // A process that shares memory met a window of this view that is not cross-origin isolated. True:
  // the view ends that process and reloads the page (the reload counts as asked). False, a second
  // time within one navigation: the process is left to end by itself, as a crash.
  bool reload_for_window_not_isolated() {
    if (reloaded_) return false;
    reloaded_ = true;
    reload_asked_ = true;
    navigating_ = false;
    return true;
  }

 private:
  bool navigating_ = false;    // a main-frame load has started and not yet ended
  bool reload_asked_ = false;  // our reload was asked for and has not started
  bool reloading_ = false;     // our reload is under way
  bool reloaded_ = false;      // this navigation was loaded again once already
};

}  // namespace platform::detail

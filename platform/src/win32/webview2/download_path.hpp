// Where a download goes: the runtime's proposed folder and name, numbered ("name (1).ext") when that
// path names a file already, since the runtime writes over whatever file the result path names.
#pragma once

#include <string>
#include <vector>

namespace platform::win32 {

class DownloadPaths {
 public:
  // The path for a download the runtime proposes to save at `proposed`: the first numbered name in
  // the same folder that names no file and that no earlier download of this run was given (its bytes
  // may not have arrived yet).
  std::wstring choose(const std::wstring& proposed);
  // `path` is what the download was finally given (a handler may change the choice).
  void given(const std::wstring& path) { given_.push_back(path); }

 private:
  bool taken(const std::wstring& path) const;
  std::vector<std::wstring> given_;
};

}  // namespace platform::win32

// The Linux backend's reading of the machine: which device nodes count as a GPU, when a session bus
// exists, and what the process environment becomes without one.
#include "session/machine.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

namespace platform::gtk {
namespace {

// A temporary folder that stands in for the device folder or the runtime folder, and is deleted
// with its contents when the object goes out of scope.
class Folder {
 public:
  Folder() {
    char pattern[] = "/tmp/machine-test-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

  // Creates parent folders as needed, so "dri/card0" works directly. The result is a regular file
  // with one null byte, not a device node, so the GPU cases rest on names and places alone.
  void file(const std::string& name) const {
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream(path_ / name).put('\0');
  }
  // `bind` creates the socket file, and closing the descriptor does not remove it. Nothing listens
  // there afterwards, so a test using it shows that the presence of a socket is enough and no
  // connection is needed.
  void socket(const std::string& name) const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string where = (path_ / name).string();
    // The address starts zeroed and the copy leaves out the last byte, so the path stays
    // null-terminated. A longer path would be cut short.
    std::strncpy(address.sun_path, where.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << where;
    ::close(fd);
  }

 private:
  std::filesystem::path path_;
};

struct DeviceCase {
  std::vector<std::string> nodes;
  bool gpu;
};

class GpuDevices : public testing::TestWithParam<DeviceCase> {};

TEST_P(GpuDevices, CountOnlyDrmAndNvidiaNodes) {
  const Folder devices;
  for (const std::string& node : GetParam().nodes) devices.file(node);
  // The environment is empty and no program is found, so only the device folder can influence the
  // `gpu` result.
  MachineView view{.devices = devices.path(), .env = [](const std::string&) { return std::nullopt; },
                   .has_program = [](const std::string&) { return false; }};
  EXPECT_EQ(read_machine(view).gpu, GetParam().gpu);
}

// The by-path case also creates the `dri` folder, yet expects false: the folder's existence is not
// enough, a card or render node must lie in it.
INSTANTIATE_TEST_SUITE_P(Nodes, GpuDevices,
                         testing::Values(DeviceCase{{}, false},                          // no /dev/dri at all
                                         DeviceCase{{"null", "tty0", "fb0"}, false},     // a framebuffer is no GPU
                                         DeviceCase{{"dri/by-path/pci-0000"}, false},    // only the links folder
                                         DeviceCase{{"dri/renderD128"}, true},           // Mesa's render node
                                         DeviceCase{{"dri/card0"}, true},                // a display-only DRM card
                                         DeviceCase{{"nvidiactl", "nvidia0"}, true}));  // NVIDIA's own driver

struct BusCase {
  const char* name;
  // A value is replaced only when it equals the placeholder entirely; a placeholder inside a
  // longer text would stay as it is.
  std::map<std::string, std::string> env;  // "{runtime}" stands for the test's runtime folder
  const char* runtime_bus;                 // "socket", "file" or nullptr: what lies at $XDG_RUNTIME_DIR/bus
  bool dbus_launch;
  bool session_bus;
};

class SessionBus : public testing::TestWithParam<BusCase> {};

TEST_P(SessionBus, IsFoundWhereD_BusClientsLookForIt) {
  const BusCase& c = GetParam();
  const Folder runtime;
  // The null check has to come first, because building a `std::string` from a null pointer is
  // undefined.
  if (c.runtime_bus != nullptr && std::string(c.runtime_bus) == "socket") runtime.socket("bus");
  if (c.runtime_bus != nullptr && std::string(c.runtime_bus) == "file") runtime.file("bus");
  std::map<std::string, std::string> env;
  // The runtime folder's name is random and unknown when the cases are written, so it is filled in
  // here. `XDG_RUNTIME_DIR` becomes, for example, "/tmp/machine-test-a1B2c3".
  for (const auto& [name, value] : c.env) env[name] = value == "{runtime}" ? runtime.path().string() : value;
  MachineView view{.devices = runtime.path() / "no-devices",
                   .env = [&env](const std::string& name) -> std::optional<std::string> {
                     // `find` keeps an unset variable apart from an empty one, which the empty
                     // address case needs. Indexing the map would insert an empty entry and lose
                     // that difference.
                     const auto found = env.find(name);
                     if (found == env.end()) return std::nullopt;
                     return found->second;
                   },
                   .has_program = [&c](const std::string& program) { return c.dbus_launch && program == "dbus-launch"; }};
  EXPECT_EQ(read_machine(view).session_bus, c.session_bus) << c.name;
}

// Each case offers at most one possible source of a bus, so a true result can be traced to it: the
// address, a socket named "bus" in the runtime folder, or an available `dbus-launch`.
INSTANTIATE_TEST_SUITE_P(
    Places, SessionBus,
    testing::Values(BusCase{"named by the environment", {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"}}, nullptr, false, true},
                    BusCase{"an empty address names none", {{"DBUS_SESSION_BUS_ADDRESS", ""}}, nullptr, false, false},
                    BusCase{"listening in the runtime folder", {{"XDG_RUNTIME_DIR", "{runtime}"}}, "socket", false, true},
                    BusCase{"a plain file there is no bus", {{"XDG_RUNTIME_DIR", "{runtime}"}}, "file", false, false},
                    BusCase{"no runtime folder named", {}, nullptr, false, false},
                    BusCase{"started on demand by dbus-launch", {}, nullptr, true, true}));

// These tests change the real process environment. Clearing it before each test hides values
// inherited from the caller's shell, and clearing it afterwards keeps one test's results from the
// next. A variable newly set by `prepare_environment` belongs in `clear` too.
class Environment : public testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    unsetenv("NO_AT_BRIDGE");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("WEBKIT_DISABLE_DMABUF_RENDERER");
    unsetenv("GDK_GL");
    unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
  }
  // Returns `nullopt` for an unset variable and an empty string for one set to nothing, a
  // difference the tests below rely on. The value is copied because a later `setenv` may
  // invalidate the pointer from `getenv`.
  static std::optional<std::string> get(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  }
};

TEST_F(Environment, WithoutASessionBusTheAccessibilityBridgeDoesNotLookForOneAndNoAddressIsMadeUp) {
  prepare_environment(MachineFacts{.gpu = true, .session_bus = false});
  EXPECT_EQ(get("NO_AT_BRIDGE"), "1");
  // No address that names no bus: the engine's web process would warn about it on every start.
  EXPECT_EQ(get("DBUS_SESSION_BUS_ADDRESS"), std::nullopt);
}

// The baseline for the two tests that each take away one fact: with both present, none of these
// four variables appears.
TEST_F(Environment, WithASessionBusAndAGpuNothingChanges) {
  prepare_environment(MachineFacts{.gpu = true, .session_bus = true});
  EXPECT_EQ(get("NO_AT_BRIDGE"), std::nullopt);
  EXPECT_EQ(get("DBUS_SESSION_BUS_ADDRESS"), std::nullopt);
  EXPECT_EQ(get("WEBKIT_DISABLE_DMABUF_RENDERER"), std::nullopt);
  EXPECT_EQ(get("GDK_GL"), std::nullopt);
}

// Only the GPU is missing here, so `NO_AT_BRIDGE` must stay unset. The two facts act independently
// of each other.
TEST_F(Environment, WithoutAGpuFramesAreShownWithoutGl) {
  prepare_environment(MachineFacts{.gpu = false, .session_bus = true});
  EXPECT_EQ(get("WEBKIT_DISABLE_DMABUF_RENDERER"), "1");
  EXPECT_EQ(get("GDK_GL"), "disable");
  // The engine's processes, started later, must find their EGL drivers as before.
  EXPECT_EQ(get("__EGL_VENDOR_LIBRARY_FILENAMES"), std::nullopt);
  EXPECT_EQ(get("NO_AT_BRIDGE"), std::nullopt);
}

// Both facts are false, so every adjustment seen above would be due, yet each variable keeps its
// value. An empty string counts as the user's choice as well: `GDK_GL` stays "" and does not
// become "disable".
TEST_F(Environment, TheUsersOwnSettingsStay) {
  setenv("NO_AT_BRIDGE", "0", 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "0", 1);
  setenv("GDK_GL", "", 1);
  setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/usr/share/glvnd/egl_vendor.d/50_mesa.json", 1);
  prepare_environment(MachineFacts{.gpu = false, .session_bus = false});
  EXPECT_EQ(get("NO_AT_BRIDGE"), "0");
  EXPECT_EQ(get("DBUS_SESSION_BUS_ADDRESS"), "");
  EXPECT_EQ(get("WEBKIT_DISABLE_DMABUF_RENDERER"), "0");
  EXPECT_EQ(get("GDK_GL"), "");
  EXPECT_EQ(get("__EGL_VENDOR_LIBRARY_FILENAMES"), "/usr/share/glvnd/egl_vendor.d/50_mesa.json");
}

}  // namespace
}  // namespace platform::gtk

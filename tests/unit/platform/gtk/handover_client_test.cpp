// The Linux hand-over as a second launch makes it: where it looks, what it sends (the launcher's tokens
// among it), and the two warnings it emits (warning level) when no running instance takes the launch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "launch/launch_message.hpp"
#include "platform/log.hpp"
#include "single_instance/handover_client.hpp"

namespace {

namespace fs = std::filesystem;
using platform::log::Level;

// Keeps one log call as the sink saw it. The defaulted equality lets `ElementsAre` compare level
// and text together, so an expected warning must match exactly and no further entry may follow it.
struct Emitted {
  Level level;
  std::string message;
  bool operator==(const Emitted&) const = default;
};

// Gives each test a fresh folder for its sockets and lock files and records the log output in
// `emitted_`, where tests look for warnings or for their absence.
class HandoverClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // `mkdtemp` writes the final name over the X characters in place, so this has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/talvenor-handover-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // The sink captures `this`, so it must be replaced before the fixture dies. The text is copied
    // into a string because a view need not outlive the call.
    previous_ = platform::log::set_sink([this](Level level, std::string_view message) {
      emitted_.push_back({level, std::string(message)});
    });
  }
  // The sink goes back first, so nothing logged later reaches this fixture. The environment
  // belongs to the whole process, so variables set by one test are removed here or the next test
  // would see them.
  void TearDown() override {
    platform::log::set_sink(std::move(previous_));
    fs::remove_all(folder_);
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("TMPDIR");
    unsetenv("XDG_ACTIVATION_TOKEN");
    unsetenv("DESKTOP_STARTUP_ID");
  }

  // `value()` throws when the path does not fit a socket address. The names used here stay well
  // below that limit: 29 characters of folder plus "/answering-sic" make 43.
  sockaddr_un address(const std::string& name) { return platform::gtk::socket_address(folder_ + "/" + name).value(); }

  std::string folder_;
  std::vector<Emitted> emitted_;
  platform::log::Sink previous_;
};

// Nothing is bound at this path, so the search has to run its full length. The test measures
// elapsed time and does not count attempts: at least the 1000 ms the warning names, with 2000 ms
// more allowed for a slow machine.
TEST_F(HandoverClientTest, NoListenerGivesUpAfterFortyAttemptsWithTheFirstWarning) {
  const auto started = std::chrono::steady_clock::now();
  platform::gtk::hand_over(address("absent-sic"));
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited, std::chrono::milliseconds(1000));
  EXPECT_LT(waited, std::chrono::milliseconds(3000));
  EXPECT_THAT(emitted_, ::testing::ElementsAre(Emitted{
                            Level::warning,
                            "single_instance detected an existing instance mutex, but the target window was not "
                            "found within 1000ms"}));
}

// An instance that is ending no longer listens and lets the lock go a little later: the launch takes
// the lock during its search, sends nothing and gives no warning.
TEST_F(HandoverClientTest, ALockLetGoDuringTheSearchBecomesThisLaunchs) {
  const std::string lock_path = folder_ + "/ending-sim";
  const int held = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // A `flock` lock belongs to the open file description, so a second `open` is needed for the two
  // descriptors to compete within one process. A `dup` of `held` would share its lock.
  const int ours = open(lock_path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_GE(ours, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  // Closing `held` drops the lock, since no other descriptor shares its open file description.
  // Until the join below, use only `EXPECT`: a failing `ASSERT` would return and destroy a
  // joinable thread, which ends the process.
  std::thread ending([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    close(held);
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(platform::gtk::hand_over(address("ending-sic"), ours));
  const auto waited = std::chrono::steady_clock::now() - started;
  ending.join();
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  // Staying below 1000 ms shows that the search stopped once the lock came free and did not run to
  // its end.
  EXPECT_LT(waited, std::chrono::milliseconds(1000));
  EXPECT_TRUE(emitted_.empty());
  // A third, independent description tests who owns the lock. `held` is closed by now, so a
  // refusal means that `ours` is still open and locked after `hand_over` returned.
  const int other = open(lock_path.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "the lock is this launch's";
  close(other);
  close(ours);
}

// A running instance that reads the message and closes without answering: the send failed.
TEST_F(HandoverClientTest, ARefusedMessageGivesTheSecondWarningWithTheError) {
  const sockaddr_un where = address("closing-sic");
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&where), sizeof where), 0);
  // Listening starts before the thread does, so the client can connect even if `accept` has not
  // been reached yet; the connection waits in the backlog.
  ASSERT_EQ(listen(listener, 1), 0);
  std::string received;
  std::thread peer([&] {
    const int connection = accept(listener, nullptr, nullptr);
    char buffer[4096];
    platform::detail::LaunchFrameReader reader;
    // A stream socket may deliver the message in pieces, so bytes are fed until the reader leaves
    // `incomplete`. The break covers a client that closes early or a failed read, which would
    // otherwise loop forever.
    while (reader.state() == platform::detail::LaunchFrameReader::State::incomplete) {
      const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
      reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    close(connection);
  });
  platform::gtk::hand_over(where);
  // The join must come before `received` is read, because the peer thread writes to it.
  peer.join();
  close(listener);

  // The peer's reader lives inside the thread, so the collected bytes are decoded again here, this
  // time in a single feed.
  platform::detail::LaunchFrameReader reader;
  ASSERT_EQ(reader.feed(received), platform::detail::LaunchFrameReader::State::complete);
  const auto launch = reader.launch();
  EXPECT_EQ(launch->working_directory, fs::current_path().string());
  ASSERT_FALSE(launch->arguments.empty());
  // Depends on the name of the test executable: renaming that target breaks this line. The folder
  // in front of it may vary.
  EXPECT_THAT(launch->arguments[0], ::testing::EndsWith("platform_handover_tests"));
  // The expected error number is `ECONNRESET` although the peer read a complete frame before it
  // closed the connection without an answer.
  EXPECT_THAT(emitted_, ::testing::ElementsAre(Emitted{
                            Level::warning,
                            "single_instance failed to forward arguments to the running instance within 10000ms "
                            "(error " + std::to_string(ECONNRESET) + ")"}));
}

TEST_F(HandoverClientTest, TheRuntimeFolderIsXdgRuntimeDirWhenAbsolute) {
  setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  EXPECT_EQ(platform::gtk::runtime_folder("com.example.app"), folder_);
  // A relative value counts as no value, so the result falls back to the folder under `TMPDIR`.
  // For user id 1000 that is `com.example.app-1000`.
  setenv("XDG_RUNTIME_DIR", "relative/folder", 1);
  setenv("TMPDIR", folder_.c_str(), 1);
  EXPECT_EQ(platform::gtk::runtime_folder("com.example.app"),
            folder_ + "/com.example.app-" + std::to_string(getuid()));
}

TEST_F(HandoverClientTest, WithoutItAPrivateFolderUnderTheTemporaryFolderIsMadeAndKeptClosed) {
  setenv("TMPDIR", folder_.c_str(), 1);
  const std::string own = folder_ + "/com.example.app-" + std::to_string(getuid());
  ASSERT_EQ(platform::gtk::runtime_folder("com.example.app"), own);
  struct stat info {};
  // `lstat` describes the entry itself, so a symbolic link at this path would not pass for the
  // folder it points to.
  ASSERT_EQ(lstat(own.c_str(), &info), 0);
  // The mask removes the file type bits and leaves the permissions: full access for the owner,
  // none for group and others.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, getuid());

  chmod(own.c_str(), 0755);  // opened up by someone: closed again
  ASSERT_EQ(platform::gtk::runtime_folder("com.example.app"), own);
  ASSERT_EQ(lstat(own.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Puts three obstacles in turn at the one path the function would use, removing each before the
// next. Every refusal is `nullopt`, with no other folder offered instead.
TEST_F(HandoverClientTest, APlantedLinkOrFileOrAnotherUsersFolderIsRefused) {
  setenv("TMPDIR", folder_.c_str(), 1);
  const std::string own = folder_ + "/com.example.app-" + std::to_string(getuid());
  fs::create_directory(folder_ + "/elsewhere");
  fs::create_directory_symlink(folder_ + "/elsewhere", own);
  EXPECT_EQ(platform::gtk::runtime_folder("com.example.app"), std::nullopt) << "a symbolic link";
  // Removes the link itself and leaves its target, so a real folder can take the same name.
  fs::remove(own);
  fs::create_directory(own);
  // Giving a folder to another user needs root, so ordinary runs skip this case.
  if (getuid() == 0) {
    ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
    EXPECT_EQ(platform::gtk::runtime_folder("com.example.app"), std::nullopt) << "another user's folder";
  }
  fs::remove(own);
  { std::ofstream(own) << "x"; }
  EXPECT_EQ(platform::gtk::runtime_folder("com.example.app"), std::nullopt) << "a file";
}

TEST_F(HandoverClientTest, APathTooLongForASocketHasNoAddress) {
  // `sun_path` holds 108 bytes on Linux, including the closing null. A slash plus 106 letters is
  // 107 characters and just fits; one letter more leaves no room for the null.
  EXPECT_TRUE(platform::gtk::socket_address("/" + std::string(106, 'a')).has_value());
  EXPECT_FALSE(platform::gtk::socket_address("/" + std::string(107, 'a')).has_value());
}

// A running instance that reads the launch and answers it: the tokens arrive with the launch.
TEST_F(HandoverClientTest, TheLaunchersTokensTravelWithTheLaunch) {
  const sockaddr_un where = address("answering-sic");
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&where), sizeof where), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  // Declared outside the thread because the test examines it after the join.
  platform::detail::LaunchFrameReader reader;
  std::thread peer([&] {
    const int connection = accept(listener, nullptr, nullptr);
    char buffer[4096];
    while (reader.state() == platform::detail::LaunchFrameReader::State::incomplete) {
      const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    // This single byte is what separates the case from the refused message above: with it,
    // `hand_over` emits no warning.
    const unsigned char answer = platform::detail::launch_frame_answer;
    (void)send(connection, &answer, 1, MSG_NOSIGNAL);
    close(connection);
  });
  setenv("XDG_ACTIVATION_TOKEN", "wayland-token", 1);
  // The control character makes this value unusable as a token. It is dropped alone, and the valid
  // activation token still travels.
  setenv("DESKTOP_STARTUP_ID", "bad\x01id", 1);
  // The -1 stands where the lock test passes its descriptor: this launch has no lock to try for.
  platform::gtk::hand_over(where, -1, platform::gtk::launch_activation_from_environment());
  peer.join();
  close(listener);
  ASSERT_EQ(reader.state(), platform::detail::LaunchFrameReader::State::complete);
  EXPECT_EQ(reader.activation(), (platform::detail::LaunchActivation{"wayland-token", ""})) << "the bad id is dropped";
  ASSERT_TRUE(reader.launch().has_value());
  EXPECT_EQ(reader.launch()->working_directory, fs::current_path().string());
  EXPECT_TRUE(emitted_.empty());
}

// Checks each variable on its own: a bad one becomes empty while the other is kept. The length
// limit is 4096 bytes, so 4097 is dropped and 4096 passes. The byte 0xff cannot occur in UTF-8, so
// the last id is dropped too.
TEST_F(HandoverClientTest, TheTokensAreTakenFromTheEnvironmentWhenTheyAreTokens) {
  EXPECT_EQ(platform::gtk::launch_activation_from_environment(), platform::detail::LaunchActivation{});
  setenv("XDG_ACTIVATION_TOKEN", std::string(4097, 'a').c_str(), 1);
  setenv("DESKTOP_STARTUP_ID", "launcher-1_TIME42", 1);
  EXPECT_EQ(platform::gtk::launch_activation_from_environment(),
            (platform::detail::LaunchActivation{"", "launcher-1_TIME42"}));
  setenv("XDG_ACTIVATION_TOKEN", std::string(4096, 'a').c_str(), 1);
  setenv("DESKTOP_STARTUP_ID", "not\xffutf-8", 1);
  EXPECT_EQ(platform::gtk::launch_activation_from_environment(),
            (platform::detail::LaunchActivation{std::string(4096, 'a'), ""}));
}

}  // namespace

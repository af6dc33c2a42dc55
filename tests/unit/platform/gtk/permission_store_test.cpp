/*
 * Checks that permission answers survive from one `PermissionStore` to the next through a text
 * file, and that a damaged or unopenable file grants nothing. Each test works in its own folder,
 * builds a store on it and compares the store's answers with the file's contents and the warnings
 * logged. A second store on the same folder plays the part of the next run. The log sink is shared
 * by the process, so the fixture swaps it in and puts the old one back.
 */
#include "permissions/permission_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log.hpp"

namespace platform::gtk {
namespace {

using detail::PermissionAnswer;
using detail::PermissionKind;

class PermissionStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("talvenor-permissions-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The folder name consists of the seed and the test name, so an earlier run may have left the
    // same folder behind. Its answers would otherwise be loaded here.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    previous_ = log::set_sink([this](log::Level level, std::string_view message) {
      if (level == log::Level::warning) warnings_.emplace_back(message);
    });
  }
  void TearDown() override {
    log::set_sink(std::move(previous_));
    std::filesystem::remove_all(folder_);
  }

  std::filesystem::path file() const { return folder_ / "site-permissions.txt"; }
  // The temporary stream closes at the end of the statement, so the text is on disk before a store
  // opens it. Binary mode keeps the bytes exact.
  void write(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
  std::string read() const {
    std::ifstream in(file(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path folder_;
  std::vector<std::string> warnings_;
  log::Sink previous_;
};

TEST_F(PermissionStoreTest, NoFileIsNoAnswerAndNoWarning) {
  PermissionStore store(folder_);
  EXPECT_TRUE(store.answers().entries().empty());
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(PermissionStoreTest, AnAnswerIsInTheFileAtOnceAndReadNextTime) {
  // (what one request asked for, the lines its answer leaves in the file)
  const struct {
    std::vector<PermissionKind> kinds;
    std::vector<std::string> lines;
  } cases[] = {
      {{PermissionKind::notifications}, {"allow notifications https://game.example"}},
      {{PermissionKind::microphone, PermissionKind::camera},
       {"allow microphone https://game.example", "allow camera https://game.example"}},
  };
  for (const auto& c : cases) {
    // Without this, answers from the previous case would still be in the file.
    std::filesystem::remove(file());
    {
      PermissionStore store(folder_);
      store.remember("https://game.example", c.kinds, "", PermissionAnswer::allow);
      // Read while `store` is still alive, which shows that `remember` itself writes the file and
      // does not leave it to the destructor.
      for (const std::string& line : c.lines) EXPECT_NE(read().find(line + "\n"), std::string::npos) << read();
    }
    PermissionStore again(folder_);
    // Asks for the whole request at once; the loop below asks for each kind singly, so a joint
    // answer must also hold for its parts.
    EXPECT_EQ(again.answers().answer("https://game.example", c.kinds), PermissionAnswer::allow) << read();
    for (PermissionKind kind : c.kinds) {
      EXPECT_EQ(again.answers().answer("https://game.example", kind), PermissionAnswer::allow) << read();
    }
    // The write leaves nothing beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), std::filesystem::directory_iterator()), 1);
  }
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(PermissionStoreTest, AnUnreadableFileGrantsNothingAndWarns) {
  // Both texts begin with a valid line, which must not be honoured when a later part is bad. The
  // second needs its explicit length, 41 bytes of text plus 3, because the null byte would
  // otherwise end the string.
  const std::string texts[] = {
      "allow notifications https://game.example\nallow camera\n",
      std::string("allow notifications https://game.example\n\0\xFF\xFE", 44),
  };
  for (const std::string& text : texts) {
    warnings_.clear();
    write(text);
    PermissionStore store(folder_);
    EXPECT_EQ(store.answers().answer("https://game.example", PermissionKind::notifications), std::nullopt);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find(file().string()), std::string::npos) << warnings_[0];
    EXPECT_NE(warnings_[0].find("unreadable"), std::string::npos) << warnings_[0];
  }
}

TEST_F(PermissionStoreTest, AFileThatCannotBeOpenedGrantsNothingAndWarns) {
  std::filesystem::create_directory(file());  // a folder where the file should be
  PermissionStore store(folder_);
  EXPECT_TRUE(store.answers().entries().empty());
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("cannot read"), std::string::npos) << warnings_[0];
  // Nor can the answer be kept there: it holds for the run, and the player hears why.
  store.remember("https://game.example", {PermissionKind::camera}, "", PermissionAnswer::block);
  EXPECT_EQ(store.answers().answer("https://game.example", PermissionKind::camera), PermissionAnswer::block);
  // One warning came from loading and one from the failed save; the answer itself is still held in
  // memory.
  EXPECT_EQ(warnings_.size(), 2u);
}

}  // namespace
}  // namespace platform::gtk

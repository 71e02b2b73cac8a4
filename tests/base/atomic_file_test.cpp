// Replacing a file only when the new content is complete.
#include "base/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vantrel {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/vantrel-atomic-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
    target = (dir / "backup_tbl.hex").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  size_t Entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
  }

  fs::path dir;
  std::string target;
};

TEST_F(AtomicFileTest, CommitReplacesTheFileAndLeavesNoTemporary) {
  Put(target, "old backup");
  AtomicFileWriter w;
  ASSERT_TRUE(w.Open(target));
  EXPECT_EQ(fs::path(w.temporaryPath()).parent_path(),
            dir);  // beside it: the rename cannot cross devices
  ASSERT_TRUE(w.Write("Table0\r\n"));
  ASSERT_TRUE(w.Write(std::string(200000, 'A')));  // more than one flush
  ASSERT_TRUE(w.Commit());
  EXPECT_EQ(Read(target), "Table0\r\n" + std::string(200000, 'A'));
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFileTest, UncommittedWriterLeavesTheOldFile) {
  Put(target, "old backup");
  {
    AtomicFileWriter w;
    ASSERT_TRUE(w.Open(target));
    ASSERT_TRUE(w.Write(std::string(100000, 'B')));
    EXPECT_EQ(Entries(), 2u);
  }
  EXPECT_EQ(Read(target), "old backup");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFileTest, NewFileGetsTheUsualPermissions) {
  const mode_t mask = umask(022);
  AtomicFileWriter w;
  ASSERT_TRUE(w.Open(target));
  ASSERT_TRUE(w.Commit());
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(AtomicFileTest, ReplacedFileKeepsItsPermissions) {
  ASSERT_TRUE(ReplaceFileContents(target, "first"));
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  ASSERT_TRUE(ReplaceFileContents(target, "second"));
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Read(target), "second");
}

TEST_F(AtomicFileTest, FailuresSayWhatAndWhy) {
  AtomicFileWriter w;
  const std::string missing = (dir / "no" / "backup_tbl.hex").string();
  EXPECT_FALSE(w.Open(missing));
  EXPECT_EQ(w.error(), "cannot create " + missing + ": No such file or directory");
  EXPECT_EQ(w.failedStep(), AtomicFileWriter::Step::kCreate);
  EXPECT_EQ(w.errorNumber(), ENOENT);
  EXPECT_FALSE(w.Write("x"));
  EXPECT_FALSE(w.Commit());

  fs::create_directory(target);  // a folder where the file should go: the rename fails
  AtomicFileWriter v;
  ASSERT_TRUE(v.Open(target));
  EXPECT_FALSE(v.Commit());
  EXPECT_EQ(v.error().rfind("cannot replace " + target + ": ", 0), 0u) << v.error();
  EXPECT_EQ(v.failedStep(), AtomicFileWriter::Step::kReplace);
  v.Discard();
  EXPECT_EQ(Entries(), 1u);
}

}  // namespace
}  // namespace vantrel

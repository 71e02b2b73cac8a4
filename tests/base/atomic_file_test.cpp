// Replacing a file only when the new content is complete.
#include "base/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "test_files.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

using test::ReadBytes;
using test::WriteBytes;

// The members are initialised in declaration order, so scratch has to stay first: dir and target
// are both built from it. target names a file that does not exist yet, and a test that needs an
// old version writes it first.
class AtomicFileTest : public ::testing::Test {
 protected:
  // The count takes in hidden files too, so a temporary left behind shows up as one entry too
  // many.
  size_t Entries() const { return scratch.Entries().size(); }

  test::TempDir scratch;
  const fs::path dir{scratch.Path()};
  const std::string target{scratch.File("backup_tbl.hex")};
};

TEST_F(AtomicFileTest, CommitReplacesTheFileAndLeavesNoTemporary) {
  WriteBytes(target, "old backup");
  AtomicFileWriter w;
  ASSERT_TRUE(w.Open(target));
  EXPECT_EQ(fs::path(w.temporaryPath()).parent_path(),
            dir);  // beside it: the rename cannot cross devices
  ASSERT_TRUE(w.Write("Table0\r\n"));
  ASSERT_TRUE(w.Write(std::string(200000, 'A')));  // more than one flush
  ASSERT_TRUE(w.Commit());
  EXPECT_EQ(ReadBytes(target), "Table0\r\n" + std::string(200000, 'A'));
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFileTest, UncommittedWriterLeavesTheOldFile) {
  WriteBytes(target, "old backup");
  {
    // The inner scope ends the writer with no Commit, so its destructor has to remove the
    // temporary and leave target alone.
    AtomicFileWriter w;
    ASSERT_TRUE(w.Open(target));
    ASSERT_TRUE(w.Write(std::string(100000, 'B')));
    // While the writer is open the folder holds two files: the old target and the temporary beside
    // it.
    EXPECT_EQ(Entries(), 2u);
  }
  EXPECT_EQ(ReadBytes(target), "old backup");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFileTest, NewFileGetsTheUsualPermissions) {
  // The mode of a new file depends on the process-wide mask, so the test fixes it: 0666 without
  // the bits of 022 is 0644. A temporary created as 0600 and renamed without a change of mode
  // would fail here.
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
  ASSERT_FALSE(ReplaceFileContents(target, "first").failed());
  // A rename puts a different file under the name, so the old mode survives only if it is carried
  // over. 0600 is chosen because it differs from the 0644 that a new file gets under a mask of
  // 022.
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  ASSERT_FALSE(ReplaceFileContents(target, "second").failed());
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadBytes(target), "second");
}

TEST_F(AtomicFileTest, FailuresSayWhatAndWhy) {
  AtomicFileWriter w;
  const std::string missing = (dir / "no" / "backup_tbl.hex").string();
  EXPECT_FALSE(w.Open(missing));
  EXPECT_EQ(w.error(), "cannot create " + missing + ": No such file or directory");
  EXPECT_EQ(w.failedStep(), AtomicFileWriter::Step::kCreate);
  EXPECT_EQ(w.errorNumber(), ENOENT);
  // After a failed Open there is no temporary to write to, so Write and Commit have to report
  // failure as well.
  EXPECT_FALSE(w.Write("x"));
  EXPECT_FALSE(w.Commit());

  fs::create_directory(target);  // a folder where the file should go: the rename fails
  AtomicFileWriter v;
  // Open succeeds because the temporary is created beside the folder, not in it; the obstacle is
  // met only at the rename.
  ASSERT_TRUE(v.Open(target));
  EXPECT_FALSE(v.Commit());
  // rfind with position 0 is a test for "starts with". The system's reason after the colon is left
  // open.
  EXPECT_EQ(v.error().rfind("cannot replace " + target + ": ", 0), 0u) << v.error();
  EXPECT_EQ(v.failedStep(), AtomicFileWriter::Step::kReplace);
  v.Discard();
  // The one entry is the folder made above; the temporary of the failed Commit is gone.
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFileTest, TemporaryFilesAreHiddenAndNamedForTheirWriter) {
  AtomicFileWriter w;
  ASSERT_TRUE(w.Open(target));
  const std::string name = fs::path(w.temporaryPath()).filename().string();
  // The process id stands in the name so that a later run can tell whose file it is:
  // TemporaryFileOwner reads it back, and RemoveStaleTemporaryFiles can then spare files of
  // running processes.
  EXPECT_EQ(name.rfind(".backup_tbl.hex.vantrel-" + std::to_string(getpid()) + "-", 0), 0u) << name;
  EXPECT_EQ(TemporaryFileOwner(name), std::optional<long>(getpid()));
  // Names that are not ours are no one's.
  for (const char* other : {"backup_tbl.hex", ".backup.tmp", ".x.vantrel-12.tmp",
                            ".x.vantrel--1.tmp", ".x.vantrel-1a-2.tmp", "x.vantrel-12-3.tmp"})
    EXPECT_EQ(TemporaryFileOwner(other), std::nullopt) << other;
  // The first number is the owner, here 12; the 3 after it only tells names of the same owner
  // apart.
  EXPECT_EQ(TemporaryFileOwner(".x.vantrel-12-3.tmp"), std::optional<long>(12));
}

TEST_F(AtomicFileTest, StaleTemporaryFilesOfEndedProcessesAreRemoved) {
  // The child leaves through _exit, so it runs no exit handlers and does not flush output buffers
  // copied from the test process.
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  // Waiting also reaps the child. Until then it would be a zombie, whose process id still counts
  // as existing.
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const std::string stale = TemporaryNameFor(target, ended, 7);
  const std::string mine = TemporaryNameFor(target, getpid(), 7);
  // The parent is a process that is running and is not this one, so the clean-up cannot get by
  // with sparing only its own files.
  const std::string running = TemporaryNameFor(target, getppid(), 7);
  for (const std::string& path : {stale, mine, running}) WriteBytes(path, "piece");
  fs::create_directory(TemporaryNameFor(target, ended, 8));  // not a file: left alone
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir.string()), 1u);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(mine));
  EXPECT_TRUE(fs::exists(running));
  // Left are the file of this process, the file of the parent and the folder with a stale name.
  EXPECT_EQ(Entries(), 3u);
}

TEST_F(AtomicFileTest, ReplacementNeverCarriesSpecialBits) {
  ASSERT_FALSE(ReplaceFileContents(target, "first").failed());
  // This sets the mode to 07755: set-user-ID, set-group-ID and sticky on top of 0755. The check
  // below masks with 07777, since 0777 would hide the very bits in question.
  ASSERT_EQ(chmod(target.c_str(), 06755 | S_ISVTX), 0);
  ASSERT_FALSE(ReplaceFileContents(target, "second").failed());
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(AtomicFileTest, AppendsGoOnlyIntoPlainFiles) {
  const std::string other = (dir / "elsewhere").string();
  WriteBytes(other, "keep");
  const std::string link = (dir / "Octane_Place.txt").string();
  fs::create_symlink(other, link);
  int error = 0;
  // Following the link would append to "elsewhere". ELOOP is what open gives for a symbolic link
  // under O_NOFOLLOW; the content of "elsewhere" is checked further down.
  EXPECT_EQ(OpenForAppend(link, &error), -1);
  EXPECT_EQ(error, ELOOP);
  fs::create_directory(dir / "folder");
  EXPECT_EQ(OpenForAppend((dir / "folder").string(), &error), -1);
  EXPECT_EQ(error, EISDIR);
  const std::string fifo = (dir / "fifo").string();
  // Opening a FIFO for writing normally blocks until a reader comes, and none ever does here, so a
  // blocking open would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_EQ(OpenForAppend(fifo, &error), -1);  // and no wait for a reader
  EXPECT_EQ(error, EINVAL);
  EXPECT_EQ(ReadBytes(other), "keep");

  // A missing file is no error: it is created, and the first append becomes its whole content.
  const int fd = OpenForAppend((dir / "new.txt").string(), &error);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(AppendWhole(fd, "line\n"));
  close(fd);
  EXPECT_EQ(ReadBytes((dir / "new.txt").string()), "line\n");
}

TEST_F(AtomicFileTest, AppendThatDoesNotFitLeavesTheFileAsItWas) {
  WriteBytes(target, "A\nBB\n");
  const int fd = OpenForAppend(target);
  ASSERT_GE(fd, 0);
  int error = 0;
  // Starts as true, so that only a real failure of AppendWhole satisfies the check below.
  bool appended = true;
  {
    // The file holds 5 bytes, so under a limit of 8 only "New" of the 9 new bytes fits.
    // AppendWhole has to cut the file back to 5 bytes, or a broken line would stay at its end. The
    // scope lifts the limit before the results are read and reported.
    test::FileSizeLimit full(8);  // a full disk: the first bytes go in, the rest does not
    ASSERT_TRUE(full.Active());
    appended = AppendWhole(fd, "NewPlace\n", &error);
  }
  close(fd);
  EXPECT_FALSE(appended);
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(ReadBytes(target), "A\nBB\n");
}

}  // namespace
}  // namespace vantrel

// Results recorded while the database cannot be reached wait in the queue and go in later.
#include "history/history_recorder.h"

#include <gtest/gtest.h>

#include "history/history_store.h"
#include "history_test_support.h"

namespace vantrel::history {
namespace {

TEST(Recorder, AResultWaitsWhileTheServerIsAwayAndGoesInWhenItIsBack) {
  test::TempDir dir;
  const std::string queue = dir.File("queue.jsonl");
  // A server that is not there (no socket in that folder).
  DatabaseRecorder away(ParseTarget("postgresql:host=" + dir.Path() + " port=5 dbname=x user=x"),
                        queue);
  HistoryEntry first = test::LiveEntry(1);
  first.eventId = "0123456789abcdef0123456789abcdef";
  const RecordStatus status = away.RecordResult(first);
  EXPECT_EQ(status.kind, RecordStatus::kQueued) << status.failure.text;
  EXPECT_FALSE(status.failure.text.empty());
  EXPECT_EQ(away.RecordResult(test::LiveEntry(2)).kind, RecordStatus::kQueued);
  EXPECT_EQ(away.QueuedCount(), 2u);
  EXPECT_EQ(away.FlushQueue().kind, Failure::Kind::kDatabase);
  EXPECT_EQ(away.QueuedCount(), 2u);

  // Now the server is there: the next result takes the waiting ones with it.
  const DatabaseTarget server = test::FreshTarget(test::Db::kPostgresql, dir);
  DatabaseRecorder back(server, queue);
  EXPECT_EQ(back.RecordResult(test::LiveEntry(3)).kind, RecordStatus::kRecorded);
  EXPECT_EQ(back.QueuedCount(), 0u);
  // The same result sent again is not doubled.
  EXPECT_EQ(back.RecordResult(first).kind, RecordStatus::kAlreadyThere);
  HistoryStore store(server);
  EXPECT_EQ(store.Count({}), 3u);
}

// Two databases in one data folder: a PostgreSQL server that goes away and comes back, and
// an SQLite file. What waits for the server goes to the server, never into the file.
TEST(Recorder, EachDatabaseHasItsOwnQueueFlushedOnlyIntoIt) {
  test::TempDir dir;
  ::setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
  test::PgServer server;
  const DatabaseTarget shared = ParseTarget("postgresql:" + server.Connection("shared"));
  const DatabaseTarget local = ParseTarget(dir.File("local.sqlite"));
  DatabaseRecorder toServer(shared), toFile(local);
  EXPECT_NE(toServer.queuePath(), toFile.queuePath());

  EXPECT_EQ(toServer.RecordResult(test::LiveEntry(1)).kind, RecordStatus::kRecorded);
  EXPECT_EQ(toServer.State().kind, HistoryState::kRecorded);
  server.Stop();
  const RecordStatus queued = toServer.RecordResult(test::LiveEntry(2));
  EXPECT_EQ(queued.kind, RecordStatus::kQueued) << queued.failure.text;
  const HistoryState waiting = toServer.State();
  EXPECT_EQ(waiting.kind, HistoryState::kWaiting);
  EXPECT_EQ(waiting.waiting, 1u);
  EXPECT_TRUE(waiting.Text().starts_with("1 result waiting for " + shared.Display() + ": "))
      << waiting.Text();

  // The next run uses the file: its results go in, the server's stays queued for the server.
  EXPECT_EQ(toFile.RecordResult(test::LiveEntry(3)).kind, RecordStatus::kRecorded);
  EXPECT_EQ(toFile.FlushQueue().kind, Failure::Kind::kNone);
  EXPECT_EQ(HistoryStore(local).Count({}), 1u);
  EXPECT_EQ(toServer.QueuedCount(), 1u);
  size_t sent = 0;
  EXPECT_EQ(toServer.FlushQueue(&sent).kind, Failure::Kind::kDatabase);
  EXPECT_EQ(sent, 0u);

  // The server is back: "Send now" takes what waited to it.
  server.Start();
  EXPECT_EQ(toServer.FlushQueue(&sent).kind, Failure::Kind::kNone);
  EXPECT_EQ(sent, 1u);
  EXPECT_EQ(toServer.State().kind, HistoryState::kRecorded);
  EXPECT_EQ(toServer.QueuedCount(), 0u);
  EXPECT_EQ(HistoryStore(shared).Count({}), 2u);
  EXPECT_EQ(HistoryStore(local).Count({}), 1u);
  ::unsetenv("XDG_DATA_HOME");
}

TEST(Recorder, ALineCutShortInTheQueueDoesNotHideTheOthers) {
  test::TempDir dir;
  const std::string queue = dir.File("queue.jsonl");
  ASSERT_FALSE(AppendToQueue(queue, test::LiveEntry(1)).failed());
  test::WriteBytes(queue, test::ReadBytes(queue) + "{\"place\":\"cut sh");
  ASSERT_FALSE(AppendToQueue(queue, test::LiveEntry(2)).failed());
  EXPECT_EQ(ReadQueue(queue).entries.size(), 1u + 0u + 0u)
      << "the cut line swallows the one after it";
  DatabaseRecorder recorder(ParseTarget(dir.File("h.sqlite")), queue);
  const Failure flushed = recorder.FlushQueue();
  EXPECT_FALSE(flushed.failed()) << flushed.text;
  EXPECT_EQ(HistoryStore(ParseTarget(dir.File("h.sqlite"))).Count({}), 1u);
}

// Texts of code page 1251 (the instrument's strings, list files of that code page) reach the
// queue and the database as the letters they are, never as replacement marks.
TEST(Recorder, CodePage1251TextsGoThroughTheQueueAsTheirLetters) {
  test::TempDir dir;
  const std::string queue = dir.File("queue.jsonl");
  HistoryEntry e = test::LiveEntry(1);
  e.place =
      "\xD1\xEA\xEB\xE0\xE4 \xB9"
      "3";                                             // "Склад №3" in code page 1251
  e.product = "\xC0\xC8-95";                           // "АИ-95"
  e.instrumentId = "H:\xCE\xEA\xF2\xE0\xED SN 04173";  // "H:Октан SN 04173"
  DatabaseRecorder away(ParseTarget("postgresql:host=" + dir.Path() + " port=5 dbname=x user=x"),
                        queue);
  ASSERT_EQ(away.RecordResult(e).kind, RecordStatus::kQueued);
  const std::string line = test::ReadBytes(queue);
  EXPECT_EQ(line.find("\xEF\xBF\xBD"), std::string::npos) << "U+FFFD in " << line;
  EXPECT_NE(line.find("Склад №3"), std::string::npos) << line;

  DatabaseRecorder back(ParseTarget(dir.File("h.sqlite")), queue);
  ASSERT_FALSE(back.FlushQueue().failed());
  const auto rows = HistoryStore(ParseTarget(dir.File("h.sqlite"))).Query({});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].place, "Склад №3");
  EXPECT_EQ(rows[0].product, "АИ-95");
  EXPECT_EQ(rows[0].instrumentId, "H:Октан SN 04173");

  // Recorded straight into the database: the same letters.
  HistoryEntry direct = test::LiveEntry(2);
  direct.note = "\xEF\xF0\xEE\xE1\xE0";  // "проба"
  ASSERT_EQ(back.RecordResult(direct).kind, RecordStatus::kRecorded);
  HistoryFilter f;
  f.text = "проба";
  EXPECT_EQ(HistoryStore(ParseTarget(dir.File("h.sqlite"))).Count(f), 1u);
}

}  // namespace
}  // namespace vantrel::history

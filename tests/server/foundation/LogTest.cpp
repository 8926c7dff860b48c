#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/os/Clock.h"
#include "platform/os/Paths.h"
#include "platform/os/TempDir.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"

namespace {

const os::DateTime kStart{2013, 8, 27, 14, 5, 9, 0};

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    os::SetProgramDir(dir_.Dir());
    os::SetNow(kStart);
    ResetLogCounter();
    InitLog();
  }
  void TearDown() override {
    CloseLog();
    ResetLogCounter();
    ResetSettings();
    os::UseSystemClock();
    os::SetProgramDir("");
  }
  std::string Log() const { return dir_.Read("WBX7.LOG"); }
  // The copy name for the test clock's present moment: day count x 1,000, truncated.
  static std::string CopyName(const std::string& suffix = "") {
    const auto n = static_cast<int64_t>(std::trunc(os::ToDayCount(os::Now()) * 1000.0));
    return "WBX7" + std::to_string(n) + suffix + ".LOG";
  }
  std::vector<std::string> Copies() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Dir())) {
      const std::string name = e.path().filename().string();
      if (name != "WBX7.LOG" && name.starts_with("WBX7") && name.ends_with(".LOG")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  TempDir dir_;
};

TEST_F(LogTest, FirstLineOfARunCarriesTheHeader) {
  SaveMessage("Starting");
  os::AdvanceNow(std::chrono::seconds(2));
  SaveMessage("second");
  EXPECT_EQ(Log(),
            "\r\n//-- 27.08.2013 14:05:09  -----------------------------\r\n\r\n"
            "1  14:05:09 Starting\r\n"
            "2  14:05:11 second\r\n");
  EXPECT_EQ(LogLineCount(), 2);
}

TEST_F(LogTest, ARestartAppendsANewRunNumberedFromOne) {
  SaveMessage("first run");
  CloseLog();
  ResetLogCounter();
  os::SetNow({2013, 8, 28, 9, 0, 0, 0});
  InitLog();
  SaveMessage("second run");
  EXPECT_EQ(Log(),
            "\r\n//-- 27.08.2013 14:05:09  -----------------------------\r\n\r\n"
            "1  14:05:09 first run\r\n"
            "\r\n//-- 28.08.2013 09:00:00  -----------------------------\r\n\r\n"
            "1  09:00:00 second run\r\n");
}

TEST_F(LogTest, FullLogIsCopiedAndEmptiedBeforeTheNextLine) {
  g_LOG.fsTruncSize = 1000;
  g_LOG.bSaveTruncLog = true;
  SaveMessage("header line");
  const std::string before = Log() + std::string(1001 - Log().size(), 'x');
  dir_.Write("WBX7.LOG", before);  // 1,001 bytes: one above the limit
  SaveMessage("after the limit");
  EXPECT_EQ(Log(), "2  14:05:09 after the limit\r\n") << "running number, no header";
  ASSERT_EQ(Copies(), std::vector<std::string>{CopyName()});
  EXPECT_EQ(dir_.Read(CopyName()), before);
}

TEST_F(LogTest, FullLogWithoutSaveTruncLogIsEmptiedWithoutACopy) {
  g_LOG.fsTruncSize = 1000;
  g_LOG.bSaveTruncLog = false;
  SaveMessage("one");
  dir_.Write("WBX7.LOG", std::string(1001, 'x'));
  SaveMessage("two");
  EXPECT_EQ(Log(), "2  14:05:09 two\r\n");
  EXPECT_TRUE(Copies().empty());
}

TEST_F(LogTest, ALogAtItsLimitIsNotYetEmptied) {
  g_LOG.fsTruncSize = 1000;
  SaveMessage("one");
  dir_.Write("WBX7.LOG", std::string(1000, 'x'));
  SaveMessage("two");
  EXPECT_EQ(Log(), std::string(1000, 'x') + "2  14:05:09 two\r\n") << "may exceed the limit by one line";
}

// Lines that may come in floods (refused connections) are written aside: they never push older lines out, as they
// neither count towards the limit nor empty the log, and they take at most a tenth of the limit between two
// emptyings.
TEST_F(LogTest, LinesWrittenAsideNeverPushOlderLinesOut) {
  g_LOG.fsTruncSize = 1000;
  SaveMessage("head");
  const std::string full = Log() + std::string(1000 - Log().size(), 'x');  // the log's own lines at the limit
  dir_.Write("WBX7.LOG", full);
  std::string aside;
  for (int i = 1; i <= 4; ++i) {  // 23 bytes each: four fit in the tenth, a fifth does not
    ASSERT_TRUE(SaveMessageAside("refused " + std::to_string(i)));
    aside += std::to_string(i + 1) + "  14:05:09 refused " + std::to_string(i) + "\r\n";
  }
  EXPECT_FALSE(SaveMessageAside("refused 5"));
  SaveMessage("next");
  EXPECT_EQ(Log(), full + aside + "6  14:05:09 next\r\n") << "nothing emptied, the refused fifth not numbered";
  // Once the log's own lines pass the limit it is emptied as ever, and lines aside have their tenth again.
  SaveMessage("over");
  EXPECT_TRUE(SaveMessageAside("refused 5"));
  EXPECT_EQ(Log(), "7  14:05:09 over\r\n8  14:05:09 refused 5\r\n");
}

TEST_F(LogTest, LongRunStaysBoundedAndKeepsEveryLineInCopies) {
  g_LOG.fsTruncSize = 1000;
  g_LOG.bSaveTruncLog = true;
  for (int i = 1; i <= 300; ++i) {
    SaveMessage("line " + std::to_string(i));
    os::AdvanceNow(std::chrono::milliseconds(100));  // far quicker than the copy name changes
    ASSERT_LE(Log().size(), 1000u + 40u);
  }
  // Every line is either in the log or in exactly one copy, and no copy was overwritten.
  std::string all;
  for (const auto& name : Copies()) all += dir_.Read(name);
  all += Log();
  for (int i = 1; i <= 300; ++i) {
    const std::string line = " line " + std::to_string(i) + "\r\n";
    const size_t at = all.find(line);
    ASSERT_NE(at, std::string::npos) << i;
    EXPECT_EQ(all.find(line, at + 1), std::string::npos) << i;
  }
  EXPECT_GT(Copies().size(), 5u);
}

TEST_F(LogTest, TwoTruncationsInOneMomentGetTwoCopies) {
  g_LOG.fsTruncSize = 1000;
  g_LOG.bSaveTruncLog = true;
  SaveMessage("one");
  dir_.Write("WBX7.LOG", std::string(1001, 'a'));
  SaveMessage("two");
  dir_.Write("WBX7.LOG", std::string(1001, 'b'));
  SaveMessage("three");
  ASSERT_EQ(Copies(), (std::vector<std::string>{CopyName(), CopyName("_1")}));
  EXPECT_EQ(dir_.Read(CopyName()), std::string(1001, 'a'));
  EXPECT_EQ(dir_.Read(CopyName("_1")), std::string(1001, 'b'));
}

TEST_F(LogTest, AFailingCopyKeepsTheLogAndLoggingGoesOn) {
  g_LOG.fsTruncSize = 1000;
  g_LOG.bSaveTruncLog = true;
  // Every copy name of this moment is taken: the copy cannot be made.
  dir_.Write(CopyName(), "taken");
  for (int k = 1; k < 1000; ++k) dir_.Write(CopyName("_" + std::to_string(k)), "taken");
  SaveMessage("one");
  const std::string full(1001, 'x');
  dir_.Write("WBX7.LOG", full);
  SaveMessage("two");
  std::string log = Log();
  EXPECT_TRUE(log.starts_with(full)) << "not emptied: its lines have not been saved anywhere";
  EXPECT_NE(log.find("2  14:05:09 Log copy to "), std::string::npos) << log;
  EXPECT_NE(log.find("the log is kept and not emptied\r\n3  14:05:09 two\r\n"), std::string::npos) << log;

  // Lines go on; once the log has grown by another full size the copy is tried again, and failing again the log is
  // emptied all the same so it stays bounded.
  for (int i = 0; i < 60; ++i) SaveMessage("more lines to grow the log by a thousand bytes");
  log = Log();
  EXPECT_LT(log.size(), 2000u);
  EXPECT_NE(log.find("failed again"), std::string::npos) << log;
  EXPECT_NE(log.find("the log was emptied without a copy"), std::string::npos) << log;
  EXPECT_EQ(dir_.Read(CopyName()), "taken") << "a copy never overwrites a file";
}

TEST_F(LogTest, ALogThatCannotBeOpenedOnlyCounts) {
  CloseLog();
  InitLog(dir_.File("no-such-folder/WBX7.LOG"));
  EXPECT_FALSE(LogIsOpen());
  SaveMessage("lost");
  SaveMessage("lost too");
  EXPECT_EQ(LogLineCount(), 2);
}

// A server started while the one before it still ends in the same folder (its log still held): nothing is written
// while the other holds the log, and once it lets go every line made meanwhile is there, in order, after the other
// one's lines, and the log goes on as ever.
TEST_F(LogTest, ALogHeldByAnEndingServerIsWrittenOnceItIsLetGo) {
  CloseLog();
  const int other = ::open(dir_.File("WBX7.LOG").c_str(), O_RDWR | O_CREAT | O_APPEND, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  InitLog();
  EXPECT_FALSE(LogIsOpen());
  SaveMessage("started while the other ends");
  EXPECT_TRUE(SaveMessageAside("aside"));
  EXPECT_EQ(Log(), "");
  ASSERT_EQ(::write(other, "the other's last line\r\n", 23), 23);
  ::close(other);
  for (int i = 0; i < 1000 && !LogIsOpen(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(LogIsOpen());
  SaveMessage("after");
  EXPECT_EQ(Log(), "the other's last line\r\n\r\n//-- 27.08.2013 14:05:09  -----------------------------\r\n\r\n"
                   "1  14:05:09 started while the other ends\r\n2  14:05:09 aside\r\n3  14:05:09 after\r\n");
}

// A second server that keeps running beside the first logs nothing (its lines are only counted).
TEST_F(LogTest, ALogHeldByAnotherServerIsNotWritten) {
  CloseLog();
  const int other = ::open(dir_.File("WBX7.LOG").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  InitLog();
  SaveMessage("not mine to write");
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(LogLineCount(), 1);
  CloseLog();
  ::close(other);
}

TEST_F(LogTest, LinesFromManyThreadsNeverInterleaveAndAreNumberedInFileOrder) {
  constexpr int kThreads = 8, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) SaveMessage("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  for (auto& th : threads) th.join();
  std::istringstream in(Log());
  std::string line;
  int expected = 1;
  while (std::getline(in, line)) {
    if (line == "\r" || line.starts_with("//--")) continue;
    ASSERT_TRUE(line.starts_with(std::to_string(expected) + "  14:05:09 thread ")) << line;
    ASSERT_TRUE(line.ends_with("\r"));
    ++expected;
  }
  EXPECT_EQ(expected, kThreads * kLines + 1);
}

TEST_F(LogTest, DecimalSeparatorIsAPoint) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", 1.5);
  EXPECT_STREQ(buf, "1.50");
}

TEST(DateTimeToSTR, FormatsEveryFieldWithLeadingZeros) {
  const struct {
    os::DateTime dt;
    const char* text;
  } cases[] = {
      {{2013, 3, 5, 7, 8, 9, 0}, "2013_03_05_07_08_09"},
      {{2013, 8, 27, 14, 5, 9, 999}, "2013_08_27_14_05_09"},
      {{999, 12, 31, 23, 59, 59, 0}, "0999_12_31_23_59_59"},
  };
  for (const auto& c : cases) EXPECT_EQ(DateTimeToSTR(c.dt), c.text);
}

class DumpTest : public LogTest {};

TEST_F(DumpTest, RequestAndReplyDumpsGoToTmp) {
  ASSERT_TRUE(SaveVQ7XML("TMP\\CallForCreateOrder", "<VQ7Query/>", 0));
  ASSERT_TRUE(SaveVQ7XML("TMP\\CallForCreateOrderRes", "<VQ7QueryResult/>", 0));
  ASSERT_TRUE(SaveVQ7XML("TMP\\GetOrderRes2013_08_27_14_05_09", "<r/>", 3));
  EXPECT_EQ(dir_.Read("TMP/CallForCreateOrder0.xml"), "<VQ7Query/>");
  EXPECT_EQ(dir_.Read("TMP/CallForCreateOrderRes0.xml"), "<VQ7QueryResult/>");
  EXPECT_EQ(dir_.Read("TMP/GetOrderRes2013_08_27_14_05_093.xml"), "<r/>");
  ASSERT_TRUE(SaveVQ7XML("TMP\\CallForCreateOrder", "<shorter/>", 0));
  EXPECT_EQ(dir_.Read("TMP/CallForCreateOrder0.xml"), "<shorter/>") << "an existing dump is replaced";
  EXPECT_EQ(VQ7XMLPath("TMP\\CallForX", -1), dir_.Dir() + "TMP/CallForX-1.xml");
}

TEST_F(DumpTest, NamesBuiltFromOutsideTextStayInTmp) {
  const struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"TMP\\CallSVORD_12_14_5_9_1", "CallSVORD_12_14_5_9_1"},
      {"TMP\\CallSVORD_..\\..\\evil_14_5_9_1", "CallSVORD_.__.__evil_14_5_9_1"},
      {"TMP\\CallSVORD_/etc/passwd_1", "CallSVORD__etc_passwd_1"},
      {"..\\WBX7.ini", "_._WBX7.ini"},
      {"XMLs\\menu", "XMLs_menu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SaveVQ7XML(c.name, "<x/>", 0));
    EXPECT_EQ(dir_.Read(std::string("TMP/") + c.file + "0.xml"), "<x/>");
  }
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.Dir())) {
    const std::string path = e.path().string();
    if (path.ends_with(".xml")) {
      EXPECT_TRUE(path.starts_with(dir_.Dir() + "TMP/")) << path;
    }
  }
  EXPECT_FALSE(dir_.Exists("evil_14_5_9_10.xml"));
  EXPECT_EQ(dir_.Read("WBX7.ini"), "");
}

TEST_F(DumpTest, AFailedDumpIsReportedAndTheCallerGoesOn) {
  dir_.Write("TMP", "a file where the folder should be");
  EXPECT_FALSE(SaveVQ7XML("TMP\\CallForCreateOrder", "<VQ7Query/>", 0));
  SaveMessage("order 12 saved");  // the POS action already happened; logging carries on
  const std::string log = Log();
  EXPECT_NE(log.find("SaveVQ7XML: cannot create " + dir_.Dir() + "TMP/CallForCreateOrder0.xml"), std::string::npos)
      << log;
  EXPECT_NE(log.find("order 12 saved"), std::string::npos);
}

TEST_F(DumpTest, AMissingTmpFolderIsMade) {
  ASSERT_FALSE(dir_.Exists("TMP"));
  EXPECT_TRUE(SaveVQ7XML("TMP\\A", "<a/>", 1));
  EXPECT_EQ(dir_.Read("TMP/A1.xml"), "<a/>");
}

TEST_F(DumpTest, ConcurrentDumpsUnderOneNameAllSucceed) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&failures, t] {
      for (int i = 0; i < 50; ++i)
        if (!SaveVQ7XML("TMP\\Same", "<from t=\"" + std::to_string(t) + "\"/>", 0)) ++failures;
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(dir_.Read("TMP/Same0.xml").starts_with("<from t=\""));
  int leftovers = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.Dir() + "TMP"))
    if (e.path().filename() != "Same0.xml") ++leftovers;
  EXPECT_EQ(leftovers, 0);
}

// Dumps left to the writer thread are all in place, in the order they were made and masked, once flushed.
TEST_F(DumpTest, DumpsLeftAsideAreAllWrittenInOrderWhenFlushed) {
  SetLogSecrets({"Tr0ub4dor"});
  {
    TDumpsAside aside;
    for (int i = 0; i < 40; ++i) {
      EXPECT_TRUE(SaveVQ7XML("TMP\\CallSVORD_1_9_7_5_", "<n i=\"" + std::to_string(i) + "\"/>", i));
      EXPECT_TRUE(SaveVQ7XML("TMP\\GetOrderListRes", "<last i=\"" + std::to_string(i) + "\" key=\"Tr0ub4dor\"/>", 0));
    }
    EXPECT_TRUE(SaveVQ7XML("TMP\\Missing\\Deeper", "<x/>", 0));
  }
  // A dump made after them on another thread replaces the one of its name left aside, and is in place at its return.
  std::thread([] { EXPECT_TRUE(SaveVQ7XML("TMP\\CallSVORD_1_9_7_5_", "<later/>", 39)); }).join();
  EXPECT_EQ(dir_.Read("TMP/CallSVORD_1_9_7_5_39.xml"), "<later/>");
  FlushDumps();
  for (int i = 0; i < 39; ++i)
    EXPECT_EQ(dir_.Read("TMP/CallSVORD_1_9_7_5_" + std::to_string(i) + ".xml"), "<n i=\"" + std::to_string(i) + "\"/>");
  EXPECT_EQ(dir_.Read("TMP/GetOrderListRes0.xml"), "<last i=\"39\" key=\"***\"/>");
  EXPECT_EQ(dir_.Read("TMP/Missing_Deeper0.xml"), "<x/>");
  SetLogSecrets({});
}

// The contents of a dump the end-of-process test makes: its name and enough bytes that writing it takes a while.
std::string EndDumpContent(const std::string& name) {
  return "<dump name=\"" + name + "\">" + std::string(4000, 'x') + "</dump>";
}

// The slow disk of the end-of-process test: each rename takes this long, and the queue may hold what the writer
// needs this long for.
constexpr std::chrono::milliseconds kEndRenameDelay{40};
constexpr std::chrono::milliseconds kEndQueueBound{1000};

// The process the end-of-process test runs: on a slow disk, sessions keep dumping (some leaving their dumps aside,
// some waiting for them) and note each dump made in made.txt; once many are queued the process ends as the server
// does, while they still dump.
[[noreturn]] void DumpUntilTheProcessEnds(const std::string& dir) {
  os::SetProgramDir(dir);
  InitLog();
  SetDumpWriteDelay(kEndRenameDelay);
  SetDumpQueueTimeBound(kEndQueueBound);
  const int made = ::open((dir + "made.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  std::atomic<int> count{0};
  for (int t = 0; t < 4; ++t)
    std::thread([t, made, &count] {
      for (int i = 0;; ++i) {
        const std::string name = "end_" + std::to_string(t) + "_" + std::to_string(i) + "_";
        if (t % 2 == 0) {
          TDumpsAside aside;
          SaveVQ7XML("TMP\\" + name, EndDumpContent(name), 0);
        } else {
          SaveVQ7XML("TMP\\" + name, EndDumpContent(name), 0);
        }
        const std::string line = name + "\n";
        if (::write(made, line.data(), line.size()) < 0) std::_Exit(3);
        ++count;
      }
    }).detach();
  while (count < 60) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EndDumps();
  CloseLog();
  std::_Exit(0);
}

// A process that ends while its sessions still dump on a slow disk: every dump made before the end is in TMP, whole,
// and no temporary file stays; the end wrote no more dumps than the writer needs the queue's time bound for (at
// least one rename delay each), and said so in the log. The dumping process is this test program run again, so that it starts with no
// writer of its own.
TEST(DumpEnd, EveryDumpMadeBeforeTheEndIsWrittenWholeAndNoTemporaryFileStays) {
  if (const char* dir = std::getenv("T7_DUMP_END_DIR")) DumpUntilTheProcessEnds(dir);
  TempDir dir;
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.push_back("T7_DUMP_END_DIR=" + dir.Dir());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=DumpEnd.*";
  char self[] = "/proc/self/exe";
  char* argv[] = {self, filter.data(), nullptr};
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int quiet = ::open("/dev/null", O_WRONLY);  // the run's own test report is not this test's
    ::dup2(quiet, 1);
    ::execve(self, argv, envp.data());
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  std::istringstream made(dir.Read("made.txt"));
  int count = 0;
  for (std::string name; std::getline(made, name); ++count)
    ASSERT_EQ(dir.Read("TMP/" + name + "0.xml"), EndDumpContent(name)) << name;
  EXPECT_GE(count, 60);
  const std::string log = dir.Read("WBX7.LOG");
  const std::size_t told = log.find("Exit: ");
  ASSERT_NE(told, std::string::npos) << log;
  const int leftAtTheEnd = std::atoi(log.c_str() + told + 6);
  EXPECT_LE(leftAtTheEnd, kEndQueueBound / kEndRenameDelay + 1) << log.substr(told);
  EXPECT_NE(log.find(" XML dump(s) still queued were written to TMP in ", told), std::string::npos);
  for (const auto& e : std::filesystem::directory_iterator(dir.Dir() + "TMP"))
    EXPECT_TRUE(e.path().filename().string().starts_with("end_")) << "left in TMP: " << e.path().filename();
}

TEST(MaskSecrets, HidesTheKeysWhereverTheyStand) {
  SetLogSecrets({"Tr0ub4dor", "k9", ""});
  const struct {
    const char* text;
    const char* masked;
  } cases[] = {
      {"key Tr0ub4dor", "key ***"},
      {"keyTr0ub4dorTr0ub4dor!", "key******!"},
      {"short k9 key", "short *** key"},
      {"k9", "***"},
      {"kk9 and k99 are other words", "kk9 and k99 are other words"},
      {"nothing here", "nothing here"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskSecrets(c.text), c.masked) << c.text;
  SetLogSecrets({});
  EXPECT_EQ(MaskSecrets("key Tr0ub4dor"), "key Tr0ub4dor");
}

}  // namespace

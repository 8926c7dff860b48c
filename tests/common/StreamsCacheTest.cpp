// The 64 KB block cache over files: blocks written back whole, positions beyond 4 GB, sizes, errors, and the
// temporary file that leaves nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/CodecSamples.h"
#include "common/Pack.h"
#include "common/Scrambler.h"
#include "common/Streams.h"
#include "common/StreamsCache.h"

namespace fs = std::filesystem;
using codec_samples::LcgBytes;

namespace {

using Bytes = std::vector<uint8_t>;

// 2^32. Positions at and above it need more than 32 bits, which checks that the stream's offsets
// are 64-bit end to end.
constexpr int64_t kFourGB = int64_t{1} << 32;

class CacheStreamTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place and creates a new directory, so each test works in its
  // own folder. A failed ASSERT here skips the test body.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "t7-cache-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // Removes the directory and everything in it, also when the test failed part-way.
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  // Reads with pread straight from the file, bypassing the cache stream, so the checks see only
  // what has actually reached the disk.
  static Bytes ReadFileAt(const std::string& path, int64_t offset, size_t count) {
    Bytes out(count);
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::pread(fd, out.data(), count, offset), static_cast<ssize_t>(count));
    ::close(fd);
    return out;
  }

  // A file of the given size that takes no disk space, with a few bytes written at offset.
  static void MakeSparseFile(const std::string& path, int64_t size, int64_t offset, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate extends the file with a zero-filled hole, and pwrite then places the few bytes
    // inside it.
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }

  fs::path dir_;
};

}  // namespace

TEST_F(CacheStreamTest, WriteAcrossABlockEndReachesTheFileOnDestroy) {
  const std::string path = PathOf("reply.xml");
  {
    TOwnFileCacheStream stream(path, FileModeCreate);
    // The 10 bytes written at 65530 cross the first block's end at 65536, so the write touches two
    // blocks.
    stream.SetSize(65530);
    stream.Seek(0, SeekOrigin::End);
    stream.WriteBuffer("0123456789", 10);
    EXPECT_EQ(stream.Size(), 65540);
    EXPECT_EQ(fs::file_size(path), 65536u) << "the first block went out when the second became current";
  }
  // Destroying the stream writes the cached second block, which brings the file from 65536 to
  // 65540 bytes.
  EXPECT_EQ(fs::file_size(path), 65540u);
  const Bytes tail = ReadFileAt(path, 65530, 10);
  EXPECT_EQ(std::string(tail.begin(), tail.end()), "0123456789");
}

TEST_F(CacheStreamTest, ReadsAndRewritesAcrossBlocks) {
  const std::string path = PathOf("data.bin");
  const Bytes data = LcgBytes(300000, 4);
  {
    TOwnFileCacheStream stream(path, FileModeCreate);
    stream.WriteBuffer(data.data(), data.size());
  }
  // Reopened, so these reads come from the file through the cache and not from a block cached by
  // the first stream.
  TOwnFileCacheStream stream(path, FileModeReadWrite);
  EXPECT_EQ(stream.Size(), 300000);
  // A read that spans three blocks.
  stream.SetPosition(60000);
  Bytes piece(140000);
  stream.ReadBuffer(piece.data(), piece.size());
  EXPECT_TRUE(std::equal(piece.begin(), piece.end(), data.begin() + 60000));
  // A short write in the middle of a block keeps the block's other bytes.
  stream.SetPosition(131070);
  stream.WriteBuffer("XYZW", 4);
  // 131070 is 131072 - 2, so "XYZW" straddles the boundary of two blocks. commit writes them back,
  // letting ReadFileAt see them while the stream stays open.
  stream.commit();
  Bytes expected = data;
  std::copy_n("XYZW", 4, expected.begin() + 131070);
  EXPECT_EQ(ReadFileAt(path, 0, expected.size()), expected);
  // Reads stop at the end.
  stream.SetPosition(299990);
  // Only 10 of the 300000 bytes remain past 299990. The next read returns 0 rather than throwing.
  EXPECT_EQ(stream.Read(piece.data(), 100), 10u);
  EXPECT_EQ(stream.Read(piece.data(), 100), 0u);
}

TEST_F(CacheStreamTest, SeekIsCutToTheSize) {
  TOwnFileCacheStream stream(PathOf("small"), FileModeCreate);
  stream.WriteBuffer("abc", 3);
  // Seek clamps to the range 0 to Size: 100 becomes 3, End - 1 gives 2, and -10 from the current
  // position 2 gives 0.
  EXPECT_EQ(stream.Seek(100, SeekOrigin::Begin), 3);
  EXPECT_EQ(stream.Seek(-1, SeekOrigin::End), 2);
  EXPECT_EQ(stream.Seek(-10, SeekOrigin::Current), 0);
}

TEST_F(CacheStreamTest, PositionsBeyondFourGigabytes) {
  const std::string path = PathOf("big.bin");
  // The sparse file is 4 GB + 70000 bytes long but takes almost no disk space, with "beyond"
  // written 5 bytes past 4 GB.
  MakeSparseFile(path, kFourGB + 70000, kFourGB + 5, "beyond");
  {
    TOwnFileCacheStream stream(path, FileModeReadWrite);
    EXPECT_EQ(stream.Size(), kFourGB + 70000);
    EXPECT_EQ(stream.Seek(kFourGB + 5, SeekOrigin::Begin), kFourGB + 5);
    char back[6];
    stream.ReadBuffer(back, 6);
    EXPECT_EQ(std::string(back, 6), "beyond");
    // A write that crosses the block boundary just above 4 GB + 64 KB.
    stream.SetPosition(kFourGB + 65534);
    stream.WriteBuffer("edge", 4);
    stream.Seek(0, SeekOrigin::End);
    // Writing at the end grows the file to 4 GB + 70004 bytes, which is what the size check below
    // expects.
    stream.WriteBuffer("tail", 4);
  }
  EXPECT_EQ(fs::file_size(path), static_cast<uintmax_t>(kFourGB + 70004));
  const Bytes edge = ReadFileAt(path, kFourGB + 65534, 4);
  EXPECT_EQ(std::string(edge.begin(), edge.end()), "edge");
  const Bytes tail = ReadFileAt(path, kFourGB + 70000, 4);
  EXPECT_EQ(std::string(tail.begin(), tail.end()), "tail");
  // Reading "beyond" again after the writes shows that writing the blocks back did not disturb
  // bytes elsewhere in the file.
  const Bytes before = ReadFileAt(path, kFourGB + 5, 6);
  EXPECT_EQ(std::string(before.begin(), before.end()), "beyond");
}

TEST_F(CacheStreamTest, SetSizeEndsTheFileAndDropsWhatLiesBeyond) {
  const std::string path = PathOf("sized");
  {
    TOwnFileCacheStream stream(path, FileModeCreate);
    const Bytes data = LcgBytes(200000, 8);
    stream.WriteBuffer(data.data(), data.size());  // block 3 (from 196608) is cached and modified
    stream.SetSize(100000);                        // the cached block lies beyond: dropped, not written
    EXPECT_EQ(stream.Position(), 100000);
    EXPECT_EQ(fs::file_size(path), 100000u);
    stream.SetSize(150000);
    stream.SetPosition(99990);
    Bytes back(40);
    stream.ReadBuffer(back.data(), back.size());
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 10, data.begin() + 99990));
    EXPECT_EQ(Bytes(back.begin() + 10, back.end()), Bytes(30, 0)) << "bytes cut off do not come back";
  }
  EXPECT_EQ(fs::file_size(path), 150000u);
  EXPECT_EQ(ReadFileAt(path, 100000, 30), Bytes(30, 0));
}

TEST_F(CacheStreamTest, ShrinkAndGrowInsideTheCachedBlockReadsZeros) {
  const std::string path = PathOf("inblock");
  TOwnFileCacheStream stream(path, FileModeCreate);
  stream.WriteBuffer("0123456789", 10);
  // After shrinking to 4 bytes inside the cached block and growing back to 10, bytes 4 to 9 must
  // read as zeros, not as the '4' to '9' written before.
  stream.SetSize(4);
  stream.SetSize(10);
  stream.commit();
  EXPECT_EQ(ReadFileAt(path, 0, 10), Bytes({'0', '1', '2', '3', 0, 0, 0, 0, 0, 0}));
}

TEST_F(CacheStreamTest, CreateReplacesAndOpenKeeps) {
  const std::string path = PathOf("replace.me");
  MakeSparseFile(path, 1000, 0, "old");
  {
    // Opening for reading leaves the existing 1000-byte size as it is.
    TOwnFileCacheStream opened(path, FileModeRead | FileShareDenyNone);
    EXPECT_EQ(opened.Size(), 1000);
  }
  // CompatibleCreate with FileModeCreate replaces the existing file, so size and position both
  // start at 0.
  auto created = TOwnFileCacheStream::CompatibleCreate(path, FileModeCreate);
  EXPECT_EQ(created->Size(), 0);
  EXPECT_EQ(created->Position(), 0);
}

TEST_F(CacheStreamTest, FailuresNameTheFileOrTheError) {
  // The parent directory does not exist, so both opening and creating must fail, and each failure
  // is named with the path.
  const std::string missing = PathOf("missing/file.xml");
  try {
    TOwnFileCacheStream stream(missing, FileModeReadWrite);
    FAIL();
  } catch (const StreamError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing);
  }
  try {
    TOwnFileCacheStream stream(missing, FileModeCreate);
    FAIL();
  } catch (const StreamError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + missing);
  }

  const std::string path = PathOf("readonly");
  MakeSparseFile(path, 100, 0, "x");
  {
    TOwnFileCacheStream stream(path, FileModeRead);
    // The write is accepted into the cache. The error only appears when commit writes the block
    // back, with errno EBADF given in the message.
    stream.WriteBuffer("y", 1);
    try {
      stream.commit();
      FAIL();
    } catch (const StreamError& e) {
      EXPECT_EQ(std::string(e.what()), "Can not write cached file. Win err=" + std::to_string(EBADF));
    }
  }
  {
    TOwnFileCacheStream stream(path, FileModeWrite);
    char byte;
    try {
      // A write-only stream fails with EBADF on its first read, because the block must be read
      // from the file.
      stream.Read(&byte, 1);
      FAIL();
    } catch (const StreamError& e) {
      EXPECT_EQ(std::string(e.what()), "Can not read cached file. Win err=" + std::to_string(EBADF));
    }
  }
}

TEST_F(CacheStreamTest, TempFileHasNoNameAndWorksAsAFile) {
  // TMPDIR sends temporary files into this test's directory, so the emptiness checks below cover
  // them.
  ASSERT_EQ(setenv("TMPDIR", dir_.c_str(), 1), 0);
  {
    tTempFileCacheStream stream("tmp");
    const Bytes data = LcgBytes(200000, 2);
    stream.WriteBuffer(data.data(), data.size());
    stream.SetPosition(0);
    Bytes back(data.size());
    stream.ReadBuffer(back.data(), back.size());
    EXPECT_EQ(back, data);
    // The file is unlinked while still open, so the directory shows nothing.
    EXPECT_TRUE(fs::is_empty(dir_)) << "nothing to find in the temporary folder while open";
    char link[512] = {};
    // On Linux, /proc/self/fd links to the open file, and the target of an unlinked file ends in
    // "(deleted)".
    const std::string fdPath = "/proc/self/fd/" + std::to_string(stream.Handle());
    ASSERT_GT(::readlink(fdPath.c_str(), link, sizeof link - 1), 0);
    EXPECT_NE(std::string(link).find("(deleted)"), std::string::npos) << link;
  }
  EXPECT_TRUE(fs::is_empty(dir_));
  unsetenv("TMPDIR");
}

TEST_F(CacheStreamTest, TempFileGoesWithAProcessThatDies) {
  ASSERT_EQ(setenv("TMPDIR", dir_.c_str(), 1), 0);
  // The child writes 300000 bytes and aborts without running any destructor.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* stream = new tTempFileCacheStream("tmp");
    const Bytes data(300000, 'x');
    stream->WriteBuffer(data.data(), data.size());
    std::abort();  // never destroyed
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  // The file had no name even while in use, so nothing remains after the process dies.
  EXPECT_TRUE(fs::is_empty(dir_));
  unsetenv("TMPDIR");
}

// An old-protocol reply too big for memory: packed, scrambled as one buffer, held in a temporary file, then
// descrambled while UnPack reads it.
TEST_F(CacheStreamTest, PackedScrambledReplyInATempFileUnpacksThroughTheDecodeStream) {
  ASSERT_EQ(setenv("TMPDIR", dir_.c_str(), 1), 0);
  const Bytes reply = codec_samples::XmlText(1500000);
  MemoryStream packed;
  BufferStream plain(reply.data(), reply.size());
  ASSERT_EQ(Pack(plain, packed), PACK_OK);
  Bytes scrambled = packed.Bytes();
  // Scrambles the whole packed form in place as a single buffer, with key "ServPWD" and base 0.
  EncodeDecode(scrambled.data(), static_cast<int32_t>(scrambled.size()), "ServPWD", 0);

  auto file = std::make_unique<tTempFileCacheStream>("tmp");
  file->WriteBuffer(scrambled.data(), scrambled.size());
  // tDecodeStream takes ownership of the file stream, along with the scrambled length and the key.
  // UnPack then reads plain packed bytes from it.
  tDecodeStream reader(std::move(file), static_cast<int32_t>(scrambled.size()), "ServPWD");
  MemoryStream back;
  EXPECT_EQ(UnPack(reader, back), PACK_OK);
  EXPECT_EQ(back.Bytes(), reply);
  unsetenv("TMPDIR");
}

TEST_F(CacheStreamTest, FileStreamReadsWritesAndSizes) {
  const std::string path = PathOf("plain.txt");
  {
    FileStream stream(path, FileModeCreate);
    stream.WriteBuffer("hello world", 11);
    // SetSize(5) cuts off " world" and moves the position to the new end.
    stream.SetSize(5);
    EXPECT_EQ(stream.Size(), 5);
    EXPECT_EQ(stream.Position(), 5);
  }
  FileStream stream(path, FileModeRead);
  char back[8] = {};
  EXPECT_EQ(stream.Read(back, sizeof back), 5u);
  EXPECT_EQ(std::string(back), "hello");
  // Unlike the cache stream, FileStream reports the failed write by returning 0 rather than
  // throwing.
  EXPECT_EQ(stream.Write("x", 1), 0u) << "opened for reading only";
  try {
    FileStream missing(PathOf("none"), FileModeRead);
    FAIL();
  } catch (const StreamError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + PathOf("none"));
  }
}

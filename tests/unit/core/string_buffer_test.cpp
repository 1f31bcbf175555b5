#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "core/string.h"
#include "tests/support/fatal_catcher.h"

namespace tess {
namespace {

// The slack beyond the length grows in steps: 2 bytes up to 63, 40 from 64 to 16383, and 1024 from
// 16384 on. So 63 gives 65 while 64 gives 104. Lengths on both sides of each step make a shifted
// boundary fail here.
TEST(StringBufferTest, CapacityFollowsTheLengthBands) {
  struct Case {
    int32_t length;
    int32_t capacity;
  } cases[] = {{1, 3},         {5, 7},         {63, 65},        {64, 104},
               {16383, 16423}, {16384, 17408}, {100000, 101024}};
  for (const Case& c : cases) {
    String s;
    s.SetLength(c.length);
    EXPECT_EQ(s.capacity(), c.capacity) << c.length;
    EXPECT_EQ(String::CapacityFor(c.length), c.capacity) << c.length;
    // Two zero bytes after the content: a terminated 8-bit and UTF-16 text.
    EXPECT_EQ(s.data()[c.length], 0);
    EXPECT_EQ(s.data()[c.length + 1], 0);
    EXPECT_EQ(s.Integrity(), 0);
  }
}

TEST(StringBufferTest, ReallocatesOnlyOutsideTheKeepBand) {
  // The buffer is kept while the length stays within [capacity - 1024, capacity - 2].
  struct Case {
    int32_t from, to;
    bool reallocates;
  } cases[] = {
      {20000, 10, true},    {100, 90, false},      {100, 138, false},
      {100, 139, true},     {64, 63, false},       {20000, 20000, false},
      {20000, 19999, true}, {20000, 21022, false}, {20000, 21023, true},
  };
  // Length 20000 has capacity 21024, so 20000 to 21022 stay in the band; 19999 is below it, and
  // 21023 leaves no room for two zero bytes. Length 100 has capacity 140, which puts the lower
  // bound below zero, so only growth past 138 reallocates.
  for (const Case& c : cases) {
    String s;
    s.SetLength(c.from);
    const int32_t cap = s.capacity();
    s.SetLength(c.to);
    // A new buffer is recognised by its capacity, so a reallocating case needs two lengths with
    // different capacities.
    EXPECT_EQ(s.capacity() != cap, c.reallocates) << c.from << "->" << c.to;
    if (c.reallocates) {
      EXPECT_EQ(s.capacity(), String::CapacityFor(c.to));
    }
    EXPECT_EQ(s.length(), c.to);
    EXPECT_EQ(s.Integrity(), 0);
  }
}

TEST(StringBufferTest, SizingForOverwriteKeepsABufferWithRoomAndItsContent) {
  // A buffer with room is kept at any smaller size (no shrink band), the bytes before
  // the new length stay, and the two terminating zeros follow the content.
  String s;
  s.SetLength(100000);
  std::memset(s.data(), 'a', 100000);
  const char* buffer = s.data();
  const int32_t cap = s.capacity();
  for (int32_t to : {10, 100000, cap - 2, 5000}) {
    s.SetLengthForOverwrite(to);
    EXPECT_EQ(s.data(), buffer) << to;
    EXPECT_EQ(s.capacity(), cap) << to;
    EXPECT_EQ(s.length(), to);
    EXPECT_EQ(s.data()[to], 0);
    EXPECT_EQ(s.data()[to + 1], 0);
    EXPECT_EQ(s.ByteAt(to - 1), to <= 5000 ? 'a' : s.ByteAt(to - 1));
    EXPECT_EQ(s.Integrity(), 0);
  }
  EXPECT_EQ(s.Left(3), "aaa");
  // Grown past the room: a new buffer of the usual capacity, the content moved along.
  s.SetLengthForOverwrite(cap);
  EXPECT_EQ(s.capacity(), String::CapacityFor(cap));
  EXPECT_EQ(s.Left(3), "aaa");
  EXPECT_EQ(s.Integrity(), 0);
  String empty;
  empty.SetLengthForOverwrite(7);
  EXPECT_EQ(empty.length(), 7);
  EXPECT_EQ(empty.Integrity(), 0);
  empty.SetLengthForOverwrite(0);
  EXPECT_EQ(empty.data(), nullptr);
  EXPECT_EQ(testing::FatalTextOf([&] {
              empty.SetLengthForOverwrite(String::kMaxLength + 1);
            }).substr(0, 14),
            "Out Of Memory.");
}

TEST(StringBufferTest, ContentSurvivesGrowthAndZeroLengthFrees) {
  String s("abc");
  s.Append(std::string(5000, 'x'));
  EXPECT_EQ(s.Left(4), "abcx");
  // 5003 bytes have capacity 5043, so 3 lies under the keep band and the text has to move to a
  // smaller buffer.
  s.SetLength(3);
  EXPECT_EQ(s, "abc");
  s.SetLength(0);
  EXPECT_EQ(s.data(), nullptr);
  EXPECT_EQ(s.capacity(), 0);
  // A negative length acts like zero, and c_str() still gives an empty text while data() is null.
  s.SetLength(-5);
  EXPECT_EQ(s.data(), nullptr);
  EXPECT_STREQ(s.c_str(), "");
}

TEST(StringBufferTest, OverlappingSourcesAreCopiedFirst) {
  String s("0123456789");
  s.Assign(s.c_str() + 2, 5);
  EXPECT_EQ(s, "23456");
  // Growing while inserting bytes of itself: the source moves with the buffer.
  String t("abcdefgh");
  // Position 4 lies inside the source, and 16 bytes do not fit the capacity of 10, so both moving
  // the tail and replacing the buffer could spoil bytes still to be copied.
  t.Insert(4, t.c_str(), t.length());
  EXPECT_EQ(t, "abcdabcdefghefgh");
  String u(std::string(100, 'q'));
  u.Append(u);
  EXPECT_EQ(u.length(), 200);
  u.AppendFormat("%s", u.c_str());  // the argument points into the String itself
  EXPECT_EQ(u, String(std::string(400, 'q')));
}

TEST(StringBufferTest, EditsKeepTheInvariants) {
  struct Case {
    const char* start;
    int32_t pos, count;
    const char* insert;
    const char* result;
  } cases[] = {
      {"hello world", 5, 6, "", "hello"},
      {"hello", 0, 0, ">", ">hello"},
      {"hello", 99, 0, "!", "hello!"},
      {"hello", -3, 2, "J", "Jllo"},
      {"hello", 1, 99, "ip", "hip"},
      {"abc", 1, 1, "XYZ", "aXYZc"},
      {"abc", 0, 3, "", ""},
  };
  // Splice clamps its range: position 99 becomes the end, -3 becomes 0 with the count still 2, and
  // a count of 99 stops at the end of the text.
  for (const Case& c : cases) {
    String s(c.start);
    s.Splice(c.pos, c.count, c.insert, static_cast<int32_t>(std::strlen(c.insert)));
    EXPECT_EQ(s, c.result) << c.start << " " << c.pos << " " << c.count;
    EXPECT_EQ(s.Integrity(), 0);
  }
}

TEST(StringBufferTest, SmallEditingHelpers) {
  String s("\"C:\\dir;x\"");
  EXPECT_TRUE(s.Unwrap('"'));
  EXPECT_EQ(s, "C:\\dir;x");
  EXPECT_FALSE(s.Unwrap('"'));
  s.TruncateAt(';');
  EXPECT_EQ(s, "C:\\dir");
  s.PrependUnless('C');
  s.PrependUnless('|');
  EXPECT_EQ(s, "|C:\\dir");
  s.Wrap('"');
  EXPECT_EQ(s, "\"|C:\\dir\"");
  String p("dir\\\\");
  EXPECT_TRUE(p.RemoveTrailing('\\'));
  EXPECT_TRUE(p.RemoveTrailing('\\'));
  EXPECT_FALSE(p.RemoveTrailing('\\'));
  EXPECT_TRUE(p.RemoveSuffix("ir"));
  EXPECT_FALSE(p.RemoveSuffix("xx"));
  EXPECT_EQ(p, "d");
  String q("a--b--c--d");
  EXPECT_EQ(q.RemoveOccurrences("--", 2), 2);
  EXPECT_EQ(q, "abc--d");
  String single("x");
  EXPECT_FALSE(single.Unwrap('x'));  // first and last byte must be two bytes
}

TEST(StringBufferTest, RawWordsAndWideUnits) {
  String s;
  // Writing at 2 in an empty String extends it to 2 + 4 = 6 bytes. The low byte comes first, so
  // byte 5 is the top one, 0x80.
  s.WriteU32(2, 0x80402010u);
  EXPECT_EQ(s.length(), 6);
  EXPECT_EQ(s.ReadU32(2), 0x80402010u);
  EXPECT_EQ(s.ByteAt(5), 0x80);
  EXPECT_EQ(s.ReadU32(3), 0u);  // does not fit
  EXPECT_EQ(s.ReadU32(-1), 0u);
  s.WriteU32(String::kAll, 1);  // far out: ignored, no overflow
  EXPECT_EQ(s.length(), 6);

  String w;
  w.AppendWide(u"A\u00e9\u4e2d");
  ASSERT_EQ(w.length(), 6);
  EXPECT_EQ(std::memcmp(w.data(), "A\0\xe9\0\x2d\x4e", 6), 0);
  EXPECT_EQ(w.Integrity(), 0);
}

TEST(StringBufferTest, TextEncodingReadsTheFirstTwoBytes) {
  struct Case {
    std::string bytes;
    int encoding;
  } cases[] = {{"", 1},         {"\xff", 1},     {std::string("\xff\xfe\x41\x00", 4), 3},
               {"\xfe\xff", 2}, {"\xfe\xfe", 1}, {"ab", 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(String(c.bytes).TextEncoding(), c.encoding) << c.bytes.size();
  }
}

TEST(StringBufferTest, ATooLongRequestIsTheOutOfMemoryStop) {
  String s("x");
  for (int32_t length : {String::kAll, String::kMaxLength + 1}) {
    const std::string text = testing::FatalTextOf([&] { s.SetLength(length); });
    EXPECT_EQ(text.substr(0, 14), "Out Of Memory.") << length;
    EXPECT_NE(text.find("Requested size = " + std::to_string(static_cast<uint32_t>(length))),
              std::string::npos)
        << text.substr(0, 120);
    EXPECT_EQ(s, "x");
  }
}

// A String whose fields were damaged from outside, to check the integrity test.
struct Damaged {
  // These fields mirror String's for the memcpy below. The assertion compares only the sizes, so a
  // changed field order in String must be repeated here.
  char* data;
  int32_t length;
  int32_t capacity;
};
static_assert(sizeof(Damaged) == sizeof(String));

TEST(StringBufferTest, IntegrityNamesTheFirstBrokenInvariant) {
  char buffer[16] = {'a', 'b', 'c', 0, 0};
  struct Case {
    Damaged fields;
    int code;
  } cases[] = {
      {{nullptr, -1, 0}, 1}, {{nullptr, 0, -1}, 2}, {{nullptr, 3, 0}, 3}, {{nullptr, 0, 8}, 4},
      {{buffer, 7, 8}, 5},   {{buffer, 2, 8}, 6},   {{buffer, 3, 8}, 0},
  };
  // With capacity 8 the length may be at most 6, so 7 gives code 5. Length 2 expects a zero where
  // 'c' stands and gives 6.
  for (const Case& c : cases) {
    // Raw storage instead of a String object means that no destructor runs and tries to free the
    // stack array.
    alignas(String) unsigned char raw[sizeof(String)];
    std::memcpy(raw, &c.fields, sizeof c.fields);
    const auto* s = reinterpret_cast<const String*>(raw);
    EXPECT_EQ(s->Integrity(), c.code);
    if (c.code == 5) {
      std::string text = testing::FatalTextOf([&] { s->CheckIntegrity(); });
      EXPECT_EQ(text, "Damaged String (5):\r\nused length=7\r\nallocated length=8");
    }
  }
}

}  // namespace
}  // namespace tess

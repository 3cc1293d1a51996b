/*
 * Checks the JSON output at three levels: the escaping of one string, the wrapping of finished
 * reports into a summary array, and the field order and kind given for a whole clip. The strings
 * must come out as valid JSON whatever bytes a file name holds.
 */
#include "tools/report/json_report.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonString, EscapesWhatJsonNeedsAndKeepsUtf8) {
  EXPECT_EQ(JsonString("plain"), "\"plain\"");
  EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(JsonString("line\nnext\ttab\r\x01\x7f"), "\"line\\nnext\\u0009tab\\u000d\\u0001\\u007f\"");
  EXPECT_EQ(JsonString("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\x9e"), "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\x9e\"");
}

TEST(JsonString, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  // The literal is split because "\xffb" would be read as one hex escape. Each byte that cannot be
  // part of a valid sequence is replaced singly, and the valid text after it is kept.
  EXPECT_EQ(JsonString("a\xff" "b"), "\"a\\ufffdb\"");
  EXPECT_EQ(JsonString("\xc3"), "\"\\ufffd\"");                  // cut short
  EXPECT_EQ(JsonString("\xc3(x"), "\"\\ufffd(x\"");              // no continuation byte
  EXPECT_EQ(JsonString("\xc0\xaf"), "\"\\ufffd\\ufffd\"");       // overlong '/'
  EXPECT_EQ(JsonString("\xed\xa0\x80"), "\"\\ufffd\\ufffd\\ufffd\"");  // a surrogate
  EXPECT_EQ(JsonString("\xf4\x90\x80\x80"), "\"\\ufffd\\ufffd\\ufffd\\ufffd\"");  // past U+10FFFF
}

TEST(JsonSummary, ReportsIndentedInOneArray) {
  EXPECT_EQ(JsonSummary({}), "{\"logs\": []}\n");
  // Each report's lines move in by two spaces and its final line end is dropped before the comma.
  // An escaped \n inside a string is left alone.
  EXPECT_EQ(JsonSummary({"{\n  \"log\": \"a\"\n}\n", "{\n  \"log\": \"b\\nc\"\n}\n"}),
            "{\"logs\": [\n  {\n    \"log\": \"a\"\n  },\n  {\n    \"log\": \"b\\nc\"\n  }\n]}\n");
}

// A range without an order does not count against the others, but two different orders give
// kUnknown.
TEST(ClipOrder, TheOneOrderOfEveryRangeThatHasOne) {
  ClipAnalysis a;
  Segment s;
  s.kind = ContentKind::kProgressive;
  a.segments = {s};
  EXPECT_EQ(ClipOrder(a), FieldOrder::kUnknown);
  s.kind = ContentKind::kTelecined, s.order = FieldOrder::kBottomFirst;
  a.segments.push_back(s);
  EXPECT_EQ(ClipOrder(a), FieldOrder::kBottomFirst);
  s.kind = ContentKind::kInterlaced, s.order = FieldOrder::kTopFirst;
  a.segments.push_back(s);
  EXPECT_EQ(ClipOrder(a), FieldOrder::kUnknown);
  EXPECT_EQ(ClipKind(a), "mixed");
  a.segments = {s};
  EXPECT_EQ(ClipKind(a), "interlaced");
}

}  // namespace

// The answers to the questions at start and to the status requests, as terminals
// write them, whole and in pieces at every spacing: which are taken, and what is left
// for the key decoder.
#include "frontend/terminal/answer_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quimble {
namespace {

using namespace std::chrono_literals;
using Kind = TerminalAnswer::Kind;

struct Ask {
    Kind kind;
    int entry = -1;
};

// The questions the back end asks at start, in its order (palette entries 0 and 1 only).
const std::vector<Ask> at_start = {{Kind::cursor},     {Kind::palette, 0}, {Kind::palette, 1},
                                   {Kind::sgr},        {Kind::status},     {Kind::attributes}};

struct Row {
    const char* name;
    std::vector<Ask> asked;
    std::string input;
    std::string keys;                  // what goes on to the key decoder
    std::vector<std::string> answers;  // as described by describe()
    // Also fed in pieces. Where nothing is asked nothing is held, so in pieces the bytes
    // are the key decoder's to read.
    bool in_pieces = true;
};

std::string describe(const TerminalAnswer& a) {
    switch (a.kind) {
        case Kind::palette:
            return "palette " + std::to_string(a.entry) + " " + a.colour;
        case Kind::status:
            return "status";
        case Kind::cursor:
            return "cursor " + std::to_string(a.row) + ";" + std::to_string(a.column);
        case Kind::sgr:
            return a.truecolor ? "sgr 24-bit" : "sgr";
        case Kind::attributes:
            return "attributes";
    }
    return "?";
}

const std::string black = "\x1b]4;0;rgb:0000/0000/0000";
const std::string st = "\x1b\\";
const std::string attributes = "\x1b[?62;22c";

const std::vector<Row> rows = {
    // Nothing answered: keys are keys.
    {"keys only", at_start, "ab\r", "ab\r", {}},
    {"cursor keys among open questions", at_start, "\x1b[A\x1bOP", "\x1b[A\x1bOP", {}},
    // xterm: every answer, ST ended.
    {"xterm",
     at_start,
     "\x1b[5;2R" + black + st + "\x1b]4;1;rgb:cdcd/0000/0000" + st + "\x1bP1$r0;38:2::1:2:3m" +
         st + "\x1b[0n" + attributes,
     "",
     {"cursor 5;2", "palette 0 rgb:0000/0000/0000", "palette 1 rgb:cdcd/0000/0000", "sgr 24-bit",
      "status", "attributes"}},
    // urxvt ends a palette answer with a lone ESC; the keys after it are keys.
    {"urxvt's lone ESC, then a key", at_start, black + "\x1b" + "x", "x",
     {"palette 0 rgb:0000/0000/0000"}},
    {"urxvt's lone ESC, then the next answer",
     at_start,
     black + "\x1b" + "\x1b[0n" + attributes,
     "",
     {"palette 0 rgb:0000/0000/0000", "status", "attributes"}},
    {"urxvt's lone ESC last", at_start, black + "\x1b", "", {"palette 0 rgb:0000/0000/0000"}},
    // st ends it with BEL and answers no status request.
    {"st", at_start, black + "\a\x1b[?6c", "", {"palette 0 rgb:0000/0000/0000", "attributes"}},
    // The other forms a colour is given in, and broken ones: never keys.
    {"#rrggbb", at_start, "\x1b]4;0;#000000" + st + "q", "q", {"palette 0 #000000"}},
    {"rgbi:", at_start, "\x1b]4;0;rgbi:0/0.5/1\a", "", {"palette 0 rgbi:0/0.5/1"}},
    {"RGB:", at_start, "\x1b]4;1;RGB:cd/00/00" + st, "", {"palette 1 RGB:cd/00/00"}},
    {"over-long",
     at_start,
     "\x1b]4;0;rgb:" + std::string(30, '0') + "/" + std::string(30, '0') + "/" +
         std::string(30, '0') + st + "q",
     "q",
     {"palette 0 "}},
    {"CAN inside", at_start, "\x1b]4;0;rgb:00\x18" "00/0000/0000" + st + "q", "q", {"palette 0 "}},
    {"cut off, then keys", at_start, "\x1b]4;0;rgb:0000/00 crane", " crane", {"palette 0 "}},
    {"cut off by the next answer",
     at_start,
     "\x1b]4;0;rgb:00\x1b[?1;2c",
     "",
     {"palette 0 ", "attributes"}},
    // A cursor report is one only while it is awaited: Shift+F3 is CSI 1;2R.
    {"cursor report awaited", at_start, "\x1b[1;2R", "", {"cursor 1;2"}},
    {"Shift+F3 with no report awaited", {{Kind::status}}, "\x1b[1;2R", "\x1b[1;2R", {}},
    {"Shift+F3 after the attributes answer",
     at_start,
     attributes + "\x1b[1;2R",
     "\x1b[1;2R",
     {"attributes"}},
    {"a second cursor report is a key",
     at_start,
     "\x1b[2;2R\x1b[1;2R",
     "\x1b[1;2R",
     {"cursor 2;2"}},
    // DECRQSS: the colour kept, or not, or not understood.
    {"sgr kept as 38;2", at_start, "\x1bP1$r38;2;1;2;3m" + st, "", {"sgr 24-bit"}},
    {"sgr turned to the nearest", at_start, "\x1bP1$r0;38;5;16m" + st, "", {"sgr"}},
    {"sgr not understood", at_start, "\x1bP0$r" + st, "", {"sgr"}},
    // After the attributes answer nothing of the start is awaited: Alt+] and Alt+P are keys.
    {"Alt+] after the questions", at_start, attributes + "\x1b]", "\x1b]", {"attributes"}},
    {"Alt+P with no DECRQSS asked", {{Kind::status}}, "\x1bP", "\x1bP", {}},
    // Status answers: taken when awaited, dropped when not, never keys.
    {"status awaited", {{Kind::status}}, "\x1b[0n", "", {"status"}},
    {"status unasked", {}, "\x1b[0na", "a", {}, false},
    {"Escape typed while a status answer is awaited",
     {{Kind::status}},
     "\x1b\x1b[0n",
     "\x1b",
     {"status"}},
    {"keys among the answers",
     at_start,
     "a" + black + st + "b\x1b[0nc" + attributes + "d",
     "abcd",
     {"palette 0 rgb:0000/0000/0000", "status", "attributes"}},
    // Written back as it came only when it is one plain colour.
    {"unusable colour", at_start, "\x1b]4;0;rgb:00/00" + st, "", {"palette 0 "}},
};

struct Outcome {
    std::string keys;
    std::vector<std::string> answers;
};

void add(Outcome& o, const AnswerParser::Result& r) {
    o.keys += r.keys;
    for (const TerminalAnswer& a : r.answers) o.answers.push_back(describe(a));
}

AnswerParser parser_for(const Row& row) {
    AnswerParser p;
    for (const Ask& a : row.asked) p.asked(a.kind, a.entry);
    return p;
}

// Byte by byte, `spacing` apart, time passing between as the back end lets it.
Outcome in_pieces(const Row& row, Duration spacing) {
    AnswerParser p = parser_for(row);
    Outcome o;
    Duration now = 1s;
    for (const char c : row.input) {
        add(o, p.feed(std::string_view(&c, 1), now));
        const Duration next = now + spacing;
        while (const auto t = p.wake_at()) {
            if (*t > next) break;
            add(o, p.advance(*t));
        }
        now = next;
    }
    add(o, p.advance(now + 10s));
    return o;
}

TEST(AnswerParser, AnswersWholeAndInPiecesAtEverySpacing) {
    for (const Row& row : rows) {
        AnswerParser p = parser_for(row);
        Outcome whole;
        add(whole, p.feed(row.input, 1s));
        add(whole, p.advance(20s));
        EXPECT_EQ(whole.keys, row.keys) << row.name;
        EXPECT_EQ(whole.answers, row.answers) << row.name;
        if (!row.in_pieces) continue;
        for (const Duration spacing : {0ms, 1ms, 20ms, 30ms, 100ms, 251ms, 1200ms, 5000ms}) {
            const Outcome o = in_pieces(row, spacing);
            EXPECT_EQ(o.keys, row.keys) << row.name << ", " << spacing.count() / 1'000'000 << " ms";
            EXPECT_EQ(o.answers, row.answers)
                << row.name << ", " << spacing.count() / 1'000'000 << " ms";
        }
    }
}

// Given up (the wait at start is over), an answer is still taken when it comes, late;
// what only may begin one is held back no longer than hold_patience, so Escape quits.
TEST(AnswerParser, GivenUpQuestionsStillTakeTheirAnswersButHoldNoKeys) {
    AnswerParser p;
    for (const Ask& a : at_start) p.asked(a.kind, a.entry);
    p.give_up();
    const auto late = p.feed(black + st + "\x1b[3;3R", 5s);
    ASSERT_EQ(late.answers.size(), 2u);
    EXPECT_EQ(describe(late.answers[0]), "palette 0 rgb:0000/0000/0000");
    EXPECT_EQ(describe(late.answers[1]), "cursor 3;3");
    EXPECT_EQ(late.keys, "");

    EXPECT_EQ(p.feed("\x1b", 6s).keys, "");
    ASSERT_TRUE(p.wake_at());
    EXPECT_EQ(*p.wake_at(), 6s + AnswerParser::hold_patience);
    EXPECT_EQ(p.advance(6s + AnswerParser::hold_patience).keys, "\x1b");
    EXPECT_FALSE(p.wake_at());
}

// While a question is open, a lone ESC waits for what follows, however long.
TEST(AnswerParser, OpenQuestionHoldsALoneEscapeUntilTheNextByte) {
    AnswerParser p;
    p.asked(Kind::status);
    EXPECT_EQ(p.feed("\x1b", 1s).keys, "");
    EXPECT_EQ(p.advance(60s).keys, "");
    const auto r = p.feed("[0n", 61s);
    EXPECT_EQ(r.keys, "");
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_FALSE(p.waiting());
    EXPECT_EQ(p.feed("\x1b", 62s).keys, "\x1b");  // nothing open: at once
}

}  // namespace
}  // namespace quimble

/*
 * Checks how a KeyDecoder turns the bytes a terminal sends into PC key events, on a clock the
 * tests pass in by hand, so nothing here really waits. A table of byte strings with their expected
 * keys is run twice, once with each string in a single read and once a byte at a time. The next
 * tests deal with bytes whose meaning depends on time: feed() takes bytes with their arrival time,
 * wake_at() says when something held back falls due, and advance() to that time gives the keys it
 * settles to. The last ones change the reading itself, by flavour, by key strings given by name
 * and finally by the machine's own terminfo entries.
 */
#include "frontend/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/terminal/terminfo.h"

namespace quimble {
namespace {

using namespace std::chrono_literals;
namespace sc = scan_code;

// The cast lets the tables write code page 437 values above 127 as plain ints: é is ch(0x82), the
// full block ch(0xDB).
KeyEvent ch(int c) {
    return KeyEvent::character(static_cast<std::uint8_t>(c));
}
// A key known by its scan code rather than by a character. The two kinds are kept apart in the
// tables: Tab is ch(9), while Shift+Tab is sp(sc::shift_tab).
KeyEvent sp(std::uint8_t s) {
    return KeyEvent::special(s);
}

// One row of the table below. Two tests share it, so a row must give the same keys whether its
// bytes come together or singly, and must leave nothing pending at its end; input that ends in a
// lone Escape belongs in the timeout tests instead.
struct Case {
    // Printed when the row fails, since the raw bytes would be hard to read in a message.
    const char* name;
    // A std::string, so that it can hold a NUL, which has to be built as std::string(1, '\0')
    // because a literal would end there. Literals are split after a hex escape when a hex digit
    // follows: written in one piece, \x1b and then a would be read as a single, longer escape.
    std::string bytes;
    // In order, with dropped input simply absent, so many rows end in an ordinary letter to show
    // that decoding has recovered. A modifier parameter is one more than the sum of shift 1, alt
    // 2, ctrl 4 and the lock bits. In CSI 15;8~ that is 8 - 1 = 7, all three, and Alt wins; in CSI
    // 97;69u it is 69 - 1 = 68, caps lock 64 plus ctrl 4, so the lock is ignored and the key is
    // Ctrl+A, ch(1).
    std::vector<KeyEvent> keys;
};

// Everything arrives in one read and nothing waits for the timeout.
const std::vector<Case> cases = {
    // Characters.
    {"letters and digits", "aZ5 ", {ch('a'), ch('Z'), ch('5'), ch(' ')}},
    {"enter as CR", "\r", {ch(13)}},
    {"enter as LF", "\n", {ch(13)}},
    {"CR LF is one enter", "\r\n", {ch(13)}},
    {"CR CR LF LF", "\r\r\n\n", {ch(13), ch(13), ch(13)}},
    {"backspace as DEL or BS", std::string("\x7f\x08"), {ch(8), ch(8)}},
    {"tab", "\t", {ch(9)}},
    {"ctrl+letters", std::string("\x01\x03\x1a"), {ch(1), ch(3), ch(26)}},
    {"ctrl+2 is NUL", std::string(1, '\0'), {sp(sc::ctrl_2)}},
    {"utf-8 in code page 437", "\xc3\xa9\xe2\x96\x88\xc2\xa0", {ch(0x82), ch(0xDB), ch(0xFF)}},
    {"utf-8 not in code page 437",
     "\xe2\x82\xac"
     "a",
     {ch('a')}},
    {"control pictures are not typed", "\xe2\x98\xba", {}},
    {"broken utf-8",
     "\xc3"
     "a\x80\xff"
     "b",
     {ch('a'), ch('b')}},
    {"overlong utf-8",
     "\xc0\xaf\xe0\x80\xaf"
     "c",
     {ch('c')}},
    // Function keys: xterm, VTE, kitty, tmux.
    {"F1-F4 SS3",
     "\x1bOP\x1bOQ\x1bOR\x1bOS",
     {sp(sc::function_key(1)), sp(sc::function_key(2)), sp(sc::function_key(3)),
      sp(sc::function_key(4))}},
    {"F5-F12 tilde",
     "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {sp(sc::function_key(5)), sp(sc::function_key(6)), sp(sc::function_key(7)),
      sp(sc::function_key(8)), sp(sc::function_key(9)), sp(sc::function_key(10)),
      sp(sc::function_key(11)), sp(sc::function_key(12))}},
    {"shift/ctrl/alt F1",
     "\x1b[1;2P\x1b[1;5P\x1b[1;3P",
     {sp(sc::shift_function_key(1)), sp(sc::ctrl_function_key(1)), sp(sc::alt_function_key(1))}},
    {"shift/ctrl/alt F12",
     "\x1b[24;2~\x1b[24;5~\x1b[24;3~",
     {sp(sc::shift_function_key(12)), sp(sc::ctrl_function_key(12)), sp(sc::alt_function_key(12))}},
    {"alt wins over ctrl and shift",
     "\x1b[15;8~\x1b[15;6~",
     {sp(sc::alt_function_key(5)), sp(sc::ctrl_function_key(5))}},
    {"SS3 with modifier",
     "\x1bO2P\x1bO1;5Q",
     {sp(sc::shift_function_key(1)), sp(sc::ctrl_function_key(2))}},
    {"CSI P without parameters", "\x1b[P", {sp(sc::function_key(1))}},
    {"super/meta keys are not PC keys", "\x1b[1;9P\x1b[15;17~x", {ch('x')}},
    // rxvt.
    {"rxvt F1-F5",
     "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
     {sp(sc::function_key(1)), sp(sc::function_key(2)), sp(sc::function_key(3)),
      sp(sc::function_key(4)), sp(sc::function_key(5))}},
    {"rxvt ctrl F",
     "\x1b[11^\x1b[24^",
     {sp(sc::ctrl_function_key(1)), sp(sc::ctrl_function_key(12))}},
    {"rxvt shift F",
     "\x1b[25~\x1b[34~\x1b[23$\x1b[24$",
     {sp(sc::shift_function_key(3)), sp(sc::shift_function_key(10)), sp(sc::shift_function_key(11)),
      sp(sc::shift_function_key(12))}},
    {"rxvt ctrl+shift F",
     "\x1b[25^\x1b[25@",
     {sp(sc::ctrl_function_key(3)), sp(sc::ctrl_function_key(3))}},
    {"rxvt alt F via ESC ESC", "\x1b\x1b[11~", {sp(sc::alt_function_key(1))}},
    {"rxvt editing keys",
     "\x1b[7~\x1b[8~\x1b[5^\x1b[7^\x1b[8^\x1b[2$",
     {sp(sc::home), sp(sc::end), sp(sc::ctrl_page_up), sp(sc::ctrl_home), sp(sc::ctrl_end),
      sp(sc::insert)}},
    {"rxvt arrows", "\x1b[a\x1bOd\x1bOc", {sp(sc::up), sp(sc::ctrl_left), sp(sc::ctrl_right)}},
    // Linux console.
    {"linux F1-F5",
     "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
     {sp(sc::function_key(1)), sp(sc::function_key(2)), sp(sc::function_key(3)),
      sp(sc::function_key(4)), sp(sc::function_key(5))}},
    // Cursor and editing keys.
    {"arrows CSI and SS3",
     "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOD",
     {sp(sc::up), sp(sc::down), sp(sc::right), sp(sc::left), sp(sc::up), sp(sc::left)}},
    {"home end letters",
     "\x1b[H\x1b[F\x1bOH\x1bOF",
     {sp(sc::home), sp(sc::end), sp(sc::home), sp(sc::end)}},
    {"tilde 1-6",
     "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
     {sp(sc::home), sp(sc::insert), sp(sc::del), sp(sc::end), sp(sc::page_up), sp(sc::page_down)}},
    {"ctrl forms",
     "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~",
     {sp(sc::ctrl_left), sp(sc::ctrl_right), sp(sc::ctrl_home), sp(sc::ctrl_end),
      sp(sc::ctrl_page_up), sp(sc::ctrl_page_down)}},
    {"ctrl keys without a PC form", "\x1b[1;5A\x1b[3;5~\x1b[2;5~z", {ch('z')}},
    {"shift cursor is the plain key", "\x1b[1;2A\x1b[3;2~", {sp(sc::up), sp(sc::del)}},
    {"alt cursor is no PC key", "\x1b[1;3A\x1b\x1b[A", {}},
    {"shift+tab", "\x1b[Z", {sp(sc::shift_tab)}},
    // Alt+key.
    {"alt letters",
     "\x1b"
     "a\x1bZ\x1bq",
     {sp(sc::alt_letter('a')), sp(sc::alt_letter('Z')), sp(sc::alt_letter('q'))}},
    {"alt digits and - =",
     "\x1b"
     "1\x1b"
     "0\x1b-\x1b=",
     {sp(sc::alt_digit('1')), sp(sc::alt_digit('0')), sp(sc::alt_minus), sp(sc::alt_equals)}},
    {"alt with other keys", "\x1b!\x1b\x7f\x1b\xc3\xa9k", {ch('k')}},
    {"two escapes then a letter", "\x1b\x1bx", {ch(27), sp(sc::alt_letter('x'))}},
    // Dropped whole.
    {"unknown CSI",
     "\x1b[99~\x1b[5x\x1b[1;2;3;4;5;6A"
     "a",
     {ch('a')}},
    {"CSI with intermediates",
     "\x1b[1 q"
     "b",
     {ch('b')}},
    {"SGR mouse",
     "\x1b[<0;10;5M\x1b[<0;10;5m"
     "c",
     {ch('c')}},
    {"X10 mouse", "\x1b[M !!d", {ch('d')}},
    {"focus reports",
     "\x1b[I\x1b[O"
     "e",
     {ch('e')}},
    {"kitty release reports",
     "\x1b[97;5:3u\x1b[27;1:3u"
     "f",
     {ch('f')}},
    {"kitty F13 and modifier keys", "\x1b[57376u\x1b[57441;2ug", {ch('g')}},
    {"bracketed paste", "\x1b[200~pasted \x1b[A text\x1b[201~g", {ch('g')}},
    {"CSI broken by a control byte", "\x1b[1;\x03", {ch(3)}},
    {"paste ends at its first end marker", "\x1b[200~a\x1b[200~b\x1b[201~c\x1b[201~", {ch('c')}},
    {"OSC ended by BEL", "\x1b]11;rgb:0000/0000/0000\ah", {ch('h')}},
    {"OSC ended by ST", "\x1b]10;?\x1b\\i", {ch('i')}},
    {"DCS reply", "\x1bP1$r0m\x1b\\j", {ch('j')}},
    {"APC and PM", "\x1b_Gi=1;OK\x1b\\\x1b^note\ak", {ch('k')}},
    {"string broken off by a sequence", "\x1b]0;title\x1b[Al", {sp(sc::up), ch('l')}},
    {"overlong CSI dropped to its final",
     "\x1b[" + std::string(100, '1') + ";" + std::string(100, '2') + "Am",
     {ch('m')}},
    {"overlong CSI of a valid key dropped", "\x1b[" + std::string(70, '0') + "Ar", {ch('r')}},
    {"parameter byte among intermediates runs on to the final", "\x1b[2%0Aq", {ch('q')}},
    // kitty's CSI u keys, with the PC's modifier rules.
    {"kitty escape", "\x1b[27u\x1b[27;2u\x1b[27;5u\x1b[27;3u", {ch(27), ch(27), ch(27)}},
    {"kitty enter tab backspace",
     "\x1b[13;2u\x1b[13;5u\x1b[9;2u\x1b[127;5u\x1b[13;3u",
     {ch(13), ch(10), sp(sc::shift_tab), ch(127)}},
    {"kitty ctrl and alt letters",
     "\x1b[97;5u\x1b[122;6u\x1b[97;3u\x1b[97;7u\x1b[97;4u",
     {ch(1), ch(26), sp(sc::alt_letter('a')), sp(sc::alt_letter('a')), sp(sc::alt_letter('a'))}},
    {"kitty ctrl and alt digits and signs",
     "\x1b[50;5u\x1b[54;5u\x1b[45;5u\x1b[49;3u\x1b[61;3u\x1b[91;5u\x1b[51;5u",
     {sp(sc::ctrl_2), ch(30), ch(31), sp(sc::alt_digit('1')), sp(sc::alt_equals), ch(27)}},
    {"kitty keypad",
     "\x1b[57399u\x1b[57413u\x1b[57414u\x1b[57426u\x1b[57417;5u\x1b[57399;5u",
     {ch('0'), ch('+'), ch(13), sp(sc::del), sp(sc::ctrl_left)}},
    {"kitty repeat is a key, locks are no modifier",
     "\x1b[97;5:2u\x1b[97;69u\x1b[27;129u",
     {ch(1), ch(1), ch(27)}},
    {"kitty super is no PC key", "\x1b[97;9u\x1b[27;9un", {ch('n')}},
    // Keypad Enter in application keypad mode.
    {"SS3 M is enter", "\x1bOM\x1bO5M", {ch(13), ch(10)}},
};

// Every row gets a fresh decoder, so a sequence left open by one cannot spoil the next.
TEST(KeyDecoder, TableOfSequences) {
    for (const Case& c : cases) {
        KeyDecoder decoder;
        EXPECT_EQ(decoder.feed(c.bytes, 0ms), c.keys) << c.name;
        // Equal keys alone would not show that a byte is still held back. A pending wake-up would
        // mean that a later advance() could add a key.
        EXPECT_FALSE(decoder.wake_at().has_value()) << c.name << ": something left waiting";
    }
}

// Guards the state carried between reads: an escape sequence, a UTF-8 character or a CR LF pair
// may be cut at any byte. The result has to match the row that arrived whole.
TEST(KeyDecoder, SequencesSplitAcrossReadsGiveTheSameKeys) {
    for (const Case& c : cases) {
        KeyDecoder decoder;
        std::vector<KeyEvent> keys;
        for (char b : c.bytes) {
            // All the bytes carry the same time, so the Escape timeout cannot pass between an ESC
            // and the byte after it, and a sequence is not mistaken for a lone Escape.
            for (KeyEvent k : decoder.feed(std::string(1, b), 0ms)) {
                keys.push_back(k);
            }
        }
        // Collects whatever would still fall due. For a correct decoder this adds nothing, and a
        // key wrongly held back shows up as an extra or late one.
        for (KeyEvent k : decoder.advance(1s)) {
            keys.push_back(k);
        }
        EXPECT_EQ(keys, c.keys) << c.name;
    }
}

// The same bytes mean other keys here than in the table: CSI 25~ is Shift+F1 and CSI 34~ Shift+F8,
// where the default flavour reads Shift+F3 and Shift+F10. So the flavour has to be known before
// such keys can be read.
TEST(KeyDecoder, LinuxConsoleShiftedFunctionKeys) {
    KeyDecoder decoder(KeyDecoder::Flavour::linux_console);
    EXPECT_EQ(decoder.feed("\x1b[25~\x1b[34~", 0ms),
              (std::vector{sp(sc::shift_function_key(1)), sp(sc::shift_function_key(8))}));
}

// An ESC alone may be the key or the start of a sequence, so it is held for 30 ms: fed at 1000 ms,
// it falls due at 1030 ms.
TEST(KeyDecoder, LoneEscapeAfterTimeoutToTheMillisecond) {
    KeyDecoder decoder;
    EXPECT_TRUE(decoder.feed("\x1b", 1000ms).empty());
    EXPECT_EQ(decoder.wake_at(), 1030ms);
    EXPECT_TRUE(decoder.advance(1029ms).empty());
    // One microsecond early is still too early. Time must not be rounded up to whole milliseconds
    // on its way into the comparison.
    EXPECT_TRUE(decoder.advance(1029ms + 999us).empty());
    EXPECT_EQ(decoder.advance(1030ms), std::vector{ch(27)});
    // Once given, the Escape is forgotten. A wake-up left standing would keep calling the back end
    // for nothing, and a later advance() could type the key twice.
    EXPECT_FALSE(decoder.wake_at().has_value());
    EXPECT_TRUE(decoder.advance(2000ms).empty());
}

// The bytes after the ESC come at 29 ms, one before the deadline, so they continue it and the ESC
// is not typed by itself.
TEST(KeyDecoder, SequenceCompletedWithinTimeoutIsOneKey) {
    KeyDecoder decoder;
    EXPECT_TRUE(decoder.feed("\x1b", 0ms).empty());
    EXPECT_EQ(decoder.wake_at(), 30ms);
    EXPECT_TRUE(decoder.feed("[1;5", 29ms).empty());
    EXPECT_FALSE(decoder.wake_at().has_value());  // begun: no timeout cuts it now
    EXPECT_EQ(decoder.feed("D", 29ms), std::vector{sp(sc::ctrl_left)});
}

// Once begun, a sequence, a terminal string or a paste waits for its end however
// slowly its bytes come; nothing of it is typed.
TEST(KeyDecoder, BegunSequencesWaitForTheirEnd) {
    // The decoder is advanced between the reads as well, so a timeout that wrongly applied to a
    // begun sequence would show up as stray keys.
    struct Slow {
        std::vector<std::string> reads;  // a second apart
        std::vector<KeyEvent> keys;
    };
    // The row that splits a paste's end marker after its ESC matters most: outside a paste that
    // ESC would become a key after 30 ms, but here it must wait a full second for the rest. In the
    // last row 140 digits overrun the sequence; it is still followed to its final D and dropped,
    // and only the v is typed.
    const std::vector<Slow> slow = {
        {{"\x1b[", "1;5", "D"}, {sp(sc::ctrl_left)}},
        {{"\x1b\x1b[", "24", "~q"}, {sp(sc::alt_function_key(12)), ch('q')}},
        {{"\x1b[", "27u"}, {ch(27)}},
        {{"\x1b[200~", "pasted", " text\r\x1b[2", "01~r"}, {ch('r')}},
        {{"\x1b[200~", "\x1b", "[201~s"}, {ch('s')}},
        {{"\x1b]11;", "rgb:0/0/0", "\x1b", "\\t"}, {ch('t')}},
        {{"\x1bP1", "$r", "0m\x1b\\u"}, {ch('u')}},
        {{"\x1b[" + std::string(70, '1'), std::string(70, '2'), "3;5Dv"}, {ch('v')}},
    };
    for (const Slow& c : slow) {
        KeyDecoder decoder;
        std::vector<KeyEvent> keys;
        Duration now = 0ms;
        for (const std::string& bytes : c.reads) {
            for (KeyEvent k : decoder.feed(bytes, now)) keys.push_back(k);
            // The clock moves on before advance(), so each read is followed by a second of
            // silence, far beyond the 30 ms given to a lone ESC.
            now += 1s;
            for (KeyEvent k : decoder.advance(now)) keys.push_back(k);
        }
        // The first byte, an ESC in these rows, is left out of the message. substr(1) needs a
        // string of at least one byte, so the first read of a row must not be empty.
        EXPECT_EQ(keys, c.keys) << c.reads[0].substr(1);
        EXPECT_FALSE(decoder.wake_at().has_value()) << c.reads[0].substr(1);
    }
}

// A paste whose end marker never comes (a terminal that lost it, a sender that never
// meant to send it) is given up once it has gone on for paste_patience and its bytes
// stop for paste_pause: the keys after it are keys again. One still arriving is not cut.
TEST(KeyDecoder, PasteWithoutItsEndMarkerIsGivenUp) {
    struct Read {
        // Counted from the paste's start marker, which the loop below feeds at 0 ms.
        Duration at;
        std::string bytes;
    };
    struct Lost {
        const char* name;
        // In rising order of time, as the loop below plays them one after another on a single
        // clock.
        std::vector<Read> reads;
        std::vector<KeyEvent> keys;
    };
    // The end is left out: from 0 ms to 300 ms gives reads at 0, 100 and 200 ms. That leaves the
    // time `to` itself free for a last read added by then().
    const auto every_100ms = [](Duration from, Duration to, const std::string& bytes) {
        std::vector<Read> reads;
        for (Duration t = from; t < to; t += 100ms) reads.push_back({t, bytes});
        return reads;
    };
    const auto then = [](std::vector<Read> reads, Read last) {
        reads.push_back(std::move(last));
        return reads;
    };
    // Taken from the decoder, so the cases keep their place before and after the limit if it is
    // changed. The paste that is still arriving has gaps of 100 ms, so it holds only while
    // paste_pause is longer than that.
    constexpr Duration bound = KeyDecoder::paste_patience;
    const std::vector<Lost> lost = {
        {"a key long after", {{0ms, "abc"}, {bound + 1s, "q"}}, {ch('q')}},
        {"a lone Escape long after", {{0ms, "abc"}, {bound + 1s, "\x1b"}}, {ch(27)}},
        {"half an end marker, then a key long after",
         {{0ms, "abc\x1b[20"}, {bound + 1s, "q"}},
         {ch('q')}},
        // Escape pressed over and over meanwhile: the first pause after the bound ends it.
        {"keys pressed meanwhile",
         then(every_100ms(0ms, bound + 1s, "\x1b"), {bound + 1s + KeyDecoder::paste_pause, "q"}),
         {ch('q')}},
        {"a paste still arriving at the bound",
         then(every_100ms(0ms, bound + 2s, "text"), {bound + 2s, "\x1b[201~r"}),
         {ch('r')}},
    };
    for (const Lost& c : lost) {
        KeyDecoder decoder;
        std::vector<KeyEvent> keys;
        // Keys from feed() and from advance() go into one list, so the comparison also checks
        // their order.
        const auto take = [&](const std::vector<KeyEvent>& got) {
            keys.insert(keys.end(), got.begin(), got.end());
        };
        take(decoder.feed("\x1b[200~", 0ms));
        for (const Read& read : c.reads) {
            // As the back end does: whatever falls due before the read is settled first.
            while (decoder.wake_at() && *decoder.wake_at() <= read.at) {
                // Advances to the due time itself and not to the time of the read, then asks
                // again, because settling one thing may set a later wake-up. The loop ends only if
                // advance() at the due time clears wake_at() or moves it on.
                take(decoder.advance(*decoder.wake_at()));
            }
            take(decoder.feed(read.bytes, read.at));
        }
        while (decoder.wake_at()) take(decoder.advance(*decoder.wake_at()));
        // The wake-ups left after the last read have been run out by now. The lone Escape needs
        // that: it comes as the last byte, and becomes a key only when its own timeout passes.
        EXPECT_EQ(keys, c.keys) << c.name;
    }
}

// The deadline belongs to the timeout: at exactly 30 ms the Escape is already a key of its own.
TEST(KeyDecoder, KeyAfterTheTimeoutIsNotAlt) {
    // No advance() in between: the late byte still settles the Escape first.
    KeyDecoder decoder;
    decoder.feed("\x1b", 0ms);
    EXPECT_EQ(decoder.feed("a", 30ms), (std::vector{ch(27), ch('a')}));
    // The second ESC falls due at 130 ms, so a letter at 129 ms still joins it as Alt+a. It also
    // shows that the decoder starts afresh after an Escape that timed out.
    decoder.feed("\x1b", 100ms);
    EXPECT_EQ(decoder.feed("a", 129ms), std::vector{sp(sc::alt_letter('a'))});
}

// What was held back is read as the keys it could be by itself, or dropped if it is none. Only an
// introducer with nothing after it is treated so; a sequence that has begun waits for its end, as
// tested above.
TEST(KeyDecoder, UnfinishedThingsAtTheTimeout) {
    struct Pending {
        std::string bytes;
        std::vector<KeyEvent> keys;
    };
    const std::vector<Pending> pending = {
        {"\x1b\x1b", {ch(27), ch(27)}},        // Escape pressed twice
        {"\x1bO", {sp(sc::alt_letter('O'))}},  // Alt+O, not SS3
        {"\x1bP", {sp(sc::alt_letter('P'))}},  // Alt+P, not DCS
        {"\x1b]", {}},                         // Alt+], Alt+_ and Alt+^: no PC keys,
        {"\x1b_", {}},                         // and no strings that would swallow
        {"\x1b^", {}},                         // the keys after them
        {"\xe2\x96", {}},                      // half a character
    };
    for (const Pending& p : pending) {
        KeyDecoder decoder;
        EXPECT_TRUE(decoder.feed(p.bytes, 0ms).empty()) << p.bytes.substr(1);
        // An ASSERT, because the next line dereferences the optional. A failure here ends the
        // whole test, leaving the remaining rows unchecked.
        ASSERT_TRUE(decoder.wake_at().has_value()) << p.bytes.substr(1);
        EXPECT_EQ(decoder.advance(*decoder.wake_at()), p.keys) << p.bytes.substr(1);
        // A key that follows must come out alone. If ESC ] had been kept open as the start of a
        // string, the q would be swallowed as part of it.
        EXPECT_EQ(decoder.feed("q", 1s), std::vector{ch('q')}) << p.bytes.substr(1);
    }
}

// The terminal's own key strings win where they differ from the built-in reading.
TEST(KeyDecoder, TerminalKeyStrings) {
    KeyDecoder decoder;
    // Pairs of a terminfo capability name and the bytes sent for that key. CSI P shows the effect:
    // the built-in reading is F1, but named as kdch1 it becomes Delete. The strings add to the
    // built-in reading and do not replace it: DEL is still a backspace although kbs names only BS.
    decoder.use_terminal_keys({{"kdch1", "\x1b[P"},
                               {"kf1", "\x1bOP"},
                               {"kent", "\x1bOM"},
                               {"kbs", "\x08"},
                               {"kich1", "\x1b[4h"},
                               {"kf12", "\x1b[24~"}});
    EXPECT_EQ(decoder.feed("\x1b[P\x1bOP\x1bOM\x1b[4h\x1b[24~\x7f\x08", 0ms),
              (std::vector{sp(sc::del), sp(sc::function_key(1)), ch(13), sp(sc::insert),
                           sp(sc::function_key(12)), ch(8), ch(8)}));
    // Modified forms are still read by the built-in table.
    EXPECT_EQ(decoder.feed("\x1b[1;5P\x1b[24;2~", 0ms),
              (std::vector{sp(sc::ctrl_function_key(1)), sp(sc::shift_function_key(12))}));
}

// st, keypad in normal mode: CSI P is Delete, CSI 4 h Insert, CSI M Ctrl+Delete.
TEST(KeyDecoder, StFlavour) {
    // The name has to be st itself or go on with a hyphen. A bare prefix test would take stterm
    // for st as well, and read its F1 as Delete.
    EXPECT_EQ(KeyDecoder::flavour_of("st-256color"), KeyDecoder::Flavour::st);
    EXPECT_EQ(KeyDecoder::flavour_of("st"), KeyDecoder::Flavour::st);
    EXPECT_EQ(KeyDecoder::flavour_of("linux"), KeyDecoder::Flavour::linux_console);
    EXPECT_EQ(KeyDecoder::flavour_of("stterm"), KeyDecoder::Flavour::xterm);
    // No key strings are given, so the flavour alone must account for the difference. In the
    // default flavour CSI M opens a mouse report that takes the next three bytes with it; here the
    // w right after it is typed, so nothing is swallowed.
    KeyDecoder decoder(KeyDecoder::Flavour::st);
    EXPECT_EQ(
        decoder.feed("\x1b[P\x1b[4h\x1b[Mw\x1bOP\x1b[3~", 0ms),
        (std::vector{sp(sc::del), sp(sc::insert), ch('w'), sp(sc::function_key(1)), sp(sc::del)}));
}

// The decoder as the back end builds it from $TERM, against the bytes these terminals
// send with the keypad in normal mode and in application mode. One case per terminal,
// so a machine without one of the entries skips that case alone.
struct TerminalCase {
    const char* name;  // the case's name: $TERM without its punctuation
    // Used twice, to look up the terminfo entry and to choose the flavour.
    const char* term;
    std::string bytes;
    std::vector<KeyEvent> keys;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TerminalCase. Without it a parameter is printed as a dump of the struct's raw bytes.
void PrintTo(const TerminalCase& c, std::ostream* out) {
    *out << c.term;
}

// Empty, as there is nothing to set up; TEST_P needs a class that carries the parameter.
class TerminalsAsTheirEntriesDescribeThem : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalsAsTheirEntriesDescribeThem, KeysDecode) {
    const TerminalCase& c = GetParam();
    const TerminalInfo info = read_terminfo(c.term);
    if (!info.known) {
        // Leaves this one case as skipped, not failed, since which entries are installed depends
        // on the machine.
        GTEST_SKIP() << "no terminfo entry for " << c.term;
    }
    KeyDecoder decoder(KeyDecoder::flavour_of(c.term));
    // Laid over the flavour's reading. Together they must tell apart equal bytes from different
    // terminals: CSI P is Delete for st-256color and F1 for xterm.
    decoder.use_terminal_keys(info.keys);
    // Both keypad modes are in one string, so a form the entry does not list must still be read:
    // for st, CSI P and CSI 3~ both have to give Delete.
    EXPECT_EQ(decoder.feed(c.bytes, 0ms), c.keys) << c.term;
}

// A new terminal needs only another TerminalCase here, with a name no other case has.
INSTANTIATE_TEST_SUITE_P(
    KeyDecoder, TerminalsAsTheirEntriesDescribeThem,
    ::testing::Values(TerminalCase{"st256color",
                                   "st-256color",
                                   "\x1b[P\x1b[3~\x1bOM\r\x1b[4h\x1b[2~\x1bOP\x1b[H\x1b[1~",
                                   {sp(sc::del), sp(sc::del), ch(13), ch(13), sp(sc::insert),
                                    sp(sc::insert), sp(sc::function_key(1)), sp(sc::home),
                                    sp(sc::home)}},
                      TerminalCase{"xterm",
                                   "xterm",
                                   "\x1b[P\x1bOP\x1b[3~\x1bOM\x1bOH\x1b[H",
                                   {sp(sc::function_key(1)), sp(sc::function_key(1)), sp(sc::del),
                                    ch(13), sp(sc::home), sp(sc::home)}}),
    [](const ::testing::TestParamInfo<TerminalCase>& param) {
        // GoogleTest accepts only letters, digits and underscores in these names, so $TERM itself,
        // with its hyphen in st-256color, could not be used.
        return std::string(param.param.name);
    });

}  // namespace
}  // namespace quimble

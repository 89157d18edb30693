// Bytes from a terminal, arriving in pieces at times the input chooses. Every key that
// comes out is one the PC keyboard has; every sequence ends, decoded or dropped, once
// time passes or, for one that waits for its end, within a bounded number of bytes,
// after which the decoder reads a plain key as that key; and when all bytes come at
// the same instant, how reads cut them changes nothing.
//
// Input: pieces of [gap in ms][length][length bytes], the gap's top bit meaning
// "times 16", so that pauses past every timeout happen.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "frontend/terminal/key_decoder.h"

namespace {

using namespace quimble;
using std::chrono::milliseconds;

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_key_decoder: %s\n", what);
        std::abort();
    }
}

void check_keys(const std::vector<KeyEvent>& keys) {
    for (const KeyEvent& key : keys) {
        if (key.kind == KeyEvent::Kind::special) {
            require(is_recognised_special(key.code), "a scan code the PC does not have");
        } else {
            require(key.code != 0, "character 0 (the PC gives 0 only before a scan code)");
        }
    }
}

// Lets time pass as the back end does: advance() at each wake_at(), until nothing is left.
void settle(KeyDecoder& decoder, Duration& now, std::vector<KeyEvent>& keys) {
    for (int step = 0; const auto wake = decoder.wake_at(); ++step) {
        require(step < 1000, "wake_at() never runs out");
        now = std::max(now, *wake);
        const auto got = decoder.advance(now);
        keys.insert(keys.end(), got.begin(), got.end());
        const auto next = decoder.wake_at();
        require(!next || *next > now || !got.empty(), "advance() at wake_at() made no progress");
    }
}

std::vector<KeyEvent> all_at_once(std::string_view bytes, bool one_by_one) {
    KeyDecoder decoder;
    std::vector<KeyEvent> keys;
    const Duration now{0};
    const auto take = [&](std::string_view piece) {
        const auto got = decoder.feed(piece, now);
        keys.insert(keys.end(), got.begin(), got.end());
    };
    if (one_by_one) {
        for (std::size_t i = 0; i < bytes.size(); ++i) take(bytes.substr(i, 1));
    } else {
        take(bytes);
    }
    Duration later = now;
    settle(decoder, later, keys);
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KeyDecoder decoder;
    std::vector<KeyEvent> keys;
    Duration now{0};
    std::string all;
    for (std::size_t at = 0; at + 2 <= size;) {
        const std::uint8_t gap = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        now += milliseconds((gap & 0x7F) * (gap & 0x80 ? 16 : 1));
        // Whatever was due before these bytes came is settled first.
        while (const auto wake = decoder.wake_at()) {
            if (*wake > now) break;
            const auto got = decoder.advance(*wake);
            keys.insert(keys.end(), got.begin(), got.end());
            require(!decoder.wake_at() || *decoder.wake_at() > *wake || !got.empty(),
                    "advance() at wake_at() made no progress");
        }
        const std::string_view piece(reinterpret_cast<const char*>(data + at + 2), length);
        const auto got = decoder.feed(piece, now);
        keys.insert(keys.end(), got.begin(), got.end());
        all += piece;
        at += 2 + length;
    }
    settle(decoder, now, keys);
    check_keys(keys);

    // Whatever is still open ends within a bounded number of bytes: a string at its
    // ST or BEL, a paste at its end marker, a CSI at its final byte or its length bound.
    // After them, a plain letter is that letter again.
    now += std::chrono::seconds(1);
    const std::string ends = "\x1b\\\x07\x1b[201~" + std::string(KeyDecoder::longest_csi + 2, 'x');
    std::vector<KeyEvent> probe = decoder.feed(ends, now);
    settle(decoder, now, probe);
    check_keys(probe);
    require(!probe.empty() && probe.back() == KeyEvent::character('x'), "a sequence never ended");

    const auto whole = all_at_once(all, false);
    check_keys(whole);
    require(whole == all_at_once(all, true), "the keys depend on how reads cut the bytes");
    return 0;
}

// The answers' forms, as the terminals write them:
//   palette     ESC ] 4 ; n ; colour  then BEL, ESC \ or (urxvt) a lone ESC; the colour
//               as rgb:r/g/b (1-4 hex digits each), RGB:, rgbi:f/f/f or #rgb...
//   status      CSI 0 n (CSI 3 n: a fault, answered all the same)
//   cursor      CSI row ; column R
//   sgr         ESC P 1 $ r ... m ST (0 $ r: not understood)
//   attributes  CSI ? ... c
#include "frontend/terminal/answer_parser.h"

#include <algorithm>
#include <cstdlib>

namespace quimble {

namespace {

using Kind = TerminalAnswer::Kind;

TerminalAnswer answer_of(Kind kind) {
    TerminalAnswer a;
    a.kind = kind;
    return a;
}

constexpr char esc = '\x1b';
constexpr char bel = '\a';
// Past this many bytes a CSI sequence is no answer; the key decoder drops it.
constexpr std::size_t longest_csi = 64;
// What held input may grow to while the body of a string answer keeps coming.
constexpr std::size_t longest_pending = 4096;

// The bytes a string answer's body is made of; any other ends it, broken off.
bool in_palette_body(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
           std::string_view("rgbiRGBI:/#.;\x18\x1a").find(c) != std::string_view::npos;
}
bool in_sgr_body(char c) {
    return (c >= '0' && c <= '9') || std::string_view(";:$rm").find(c) != std::string_view::npos;
}

// A palette answer's colour that says all three parts, so a lone ESC after it ends it.
bool whole_colour(std::string_view colour) {
    return std::count(colour.begin(), colour.end(), '/') == 2 ||
           (colour.starts_with("#") && colour.size() >= 4);
}

TerminalAnswer palette_answer(std::string_view body) {
    TerminalAnswer a = answer_of(Kind::palette);
    const std::size_t semi = body.find(';');
    if (semi == 0 || semi == std::string_view::npos || semi > 3) return a;
    a.entry = std::atoi(std::string(body.substr(0, semi)).c_str());
    const std::string_view colour = body.substr(semi + 1);
    // Only what can be written back to the terminal just as it came.
    const bool plain = std::none_of(colour.begin(), colour.end(),
                                    [](char c) { return c == ';' || c == '\x18' || c == '\x1a'; });
    if (plain && whole_colour(colour) && colour.size() <= 64) a.colour = colour;
    return a;
}

// DECRQSS's SGR answer keeps a 24-bit colour as 38;2;1;2;3 or 38:2::1:2:3 (and forms between).
bool keeps_truecolor(std::string_view body) {
    std::string plain;
    for (char c : body) {
        if (c == ':') c = ';';
        if (c == ';' && !plain.empty() && plain.back() == ';') continue;
        plain += c;
    }
    return body.starts_with("1$r") && plain.find("38;2;1;2;3") != std::string::npos;
}

}  // namespace

void AnswerParser::asked(Kind kind, int entry) {
    open_.push_back({kind, entry, true});
}

void AnswerParser::give_up() {
    for (Question& q : open_) q.live = false;
    settled_ = false;  // what is held may be let go now
}

bool AnswerParser::open(Kind kind, int entry) const {
    return std::any_of(open_.begin(), open_.end(), [&](const Question& q) {
        return q.kind == kind && (entry < 0 || q.entry == entry);
    });
}

bool AnswerParser::live() const {
    return std::any_of(open_.begin(), open_.end(), [](const Question& q) { return q.live; });
}

bool AnswerParser::close(Kind kind, int entry) {
    const auto it = std::find_if(open_.begin(), open_.end(), [&](const Question& q) {
        return q.kind == kind && (entry < 0 || q.entry == entry);
    });
    if (it == open_.end()) return false;
    if (kind == Kind::attributes) {
        // Every question before it has had its answer by now, or never will.
        open_.erase(open_.begin(), it + 1);
    } else {
        open_.erase(it);
    }
    return true;
}

std::optional<Duration> AnswerParser::wake_at() const {
    // Once held that long, what is still held waits for bytes, not time.
    if (pending_.empty() || settled_) return std::nullopt;
    return pending_since_ + hold_patience;
}

AnswerParser::Result AnswerParser::feed(std::string_view bytes, Duration now) {
    Result out;
    if (pending_.empty()) pending_since_ = now;
    pending_ += bytes;
    const bool held_long = now >= pending_since_ + hold_patience;
    std::size_t used = 0;
    while (used < pending_.size()) {
        const std::size_t n = take(std::string_view(pending_).substr(used), held_long, out);
        if (n == 0) break;
        used += n;
    }
    pending_.erase(0, used);
    if (pending_.size() > longest_pending) pending_.clear();  // no terminal answers so
    settled_ = held_long;
    if (used > 0 && !pending_.empty()) {
        pending_since_ = now;
        settled_ = false;
    }
    return out;
}

std::size_t AnswerParser::take(std::string_view s, bool held_long, Result& out) {
    if (after_lone_escape_) {
        after_lone_escape_ = false;
        if (s[0] == '\\') return 1;  // the rest of an ST that came apart from its ESC
    }
    if (s[0] != esc) {
        const std::size_t run = std::min(s.find(esc), s.size());
        out.keys.append(s.substr(0, run));
        return run;
    }
    const bool settle = held_long && !live();
    if (s.size() == 1) {
        if (!open_.empty() && !settle) return 0;
        out.keys += esc;
        return 1;
    }
    if (s[1] == '[') return take_csi(s, out);
    if ((s[1] == ']' && open(Kind::palette)) || (s[1] == 'P' && open(Kind::sgr))) {
        return take_string(s, held_long, out);
    }
    out.keys += esc;
    return 1;
}

std::size_t AnswerParser::take_csi(std::string_view s, Result& out) {
    std::size_t i = 2;
    while (i < s.size() && i < longest_csi && s[i] >= 0x20 && s[i] <= 0x3F) ++i;
    if (i == s.size()) return 0;  // a sequence once begun is waited for
    const std::string_view sequence = s.substr(0, i + 1);
    const std::string_view parameters = s.substr(2, i - 2);
    const char final = s[i];
    if (i >= longest_csi || final < 0x40 || final > 0x7E) {
        out.keys += sequence;  // no answer: the key decoder drops or reads it
        return sequence.size();
    }
    // A status or attributes answer is no key even unasked for (a second answer, one to
    // someone else's question): it is dropped.
    if (final == 'n' && (parameters == "0" || parameters == "3")) {
        if (close(Kind::status)) out.answers.push_back(answer_of(Kind::status));
    } else if (final == 'c' && parameters.starts_with("?")) {
        if (close(Kind::attributes)) out.answers.push_back(answer_of(Kind::attributes));
    } else if (final == 'R' && open(Kind::cursor)) {
        const std::string_view p = parameters.starts_with("?") ? parameters.substr(1) : parameters;
        const std::size_t semi = p.find(';');
        if (semi == std::string_view::npos || semi == 0 || semi + 1 == p.size()) {
            out.keys += sequence;
            return sequence.size();
        }
        close(Kind::cursor);
        TerminalAnswer a = answer_of(Kind::cursor);
        a.row = std::atoi(std::string(p.substr(0, semi)).c_str());
        a.column = std::atoi(std::string(p.substr(semi + 1)).c_str());
        out.answers.push_back(a);
    } else {
        out.keys += sequence;
    }
    return sequence.size();
}

std::size_t AnswerParser::take_string(std::string_view s, bool held_long, Result& out) {
    const bool palette = s[1] == ']';
    const std::string_view prefix = palette ? "\x1b]4;" : "\x1bP";
    const bool settle = held_long && !live();
    if (s.size() < prefix.size()) {
        if (prefix.starts_with(s) && !settle) return 0;
        out.keys += esc;
        return 1;
    }
    if (!s.starts_with(prefix)) {
        out.keys += esc;
        return 1;
    }
    std::size_t k = prefix.size();
    while (k < s.size() && (palette ? in_palette_body(s[k]) : in_sgr_body(s[k]))) ++k;
    if (k == s.size()) return 0;
    const std::string_view body = s.substr(prefix.size(), k - prefix.size());
    const auto answer = [&](std::size_t used) {
        if (palette) {
            TerminalAnswer a = palette_answer(body);
            close(Kind::palette, a.entry) || close(Kind::palette);
            out.answers.push_back(a);
        } else {
            close(Kind::sgr);
            TerminalAnswer a = answer_of(Kind::sgr);
            a.truecolor = keeps_truecolor(body);
            out.answers.push_back(a);
        }
        return used;
    };
    if (s[k] == bel) return answer(k + 1);
    if (s[k] != esc) return answer(k);  // broken off: what follows is keys
    if (k + 1 == s.size()) {
        // ST, or urxvt's lone ESC after a whole answer: only what comes next tells, or
        // for a whole answer, time (a `\` coming late is still the ST's).
        if (!held_long || !palette ||
            !whole_colour(body.substr(std::min(body.size(), body.find(';') + 1)))) {
            return 0;
        }
        after_lone_escape_ = true;
        return answer(k + 1);
    }
    if (s[k + 1] == '\\') return answer(k + 2);
    // A lone ESC ends a whole answer (urxvt); one that breaks off a part begins a key.
    const bool whole =
        palette && whole_colour(body.substr(std::min(body.size(), body.find(';') + 1)));
    return answer(whole ? k + 1 : k);
}

}  // namespace quimble

// The embedded word list and the choice of the secret word.
#include "game/word_list.h"

#include "console/console.h"
#include "game/game_state.h"
#include "game/letters.h"
#include "game/screens.h"

namespace quimble {

// In the game's order, case as it stands ("Angle"); "water", "beach" and "video" are
// there twice and stay so. "EIND" ends the list.
// clang-format off
const std::array<std::string_view, embedded_word_count> embedded_words{
    // 1-11
    "poops", "chong", "chunk", "hauls", "meals", "water", "casio", "weird", "crazy", "farts", "bones",
    // 12-22
    "atari", "trash", "beach", "juice", "video", "about", "above", "abuse", "actor", "acute", "admit",
    // 23-33
    "adopt", "adult", "after", "again", "agent", "agree", "ahead", "alarm", "album", "alert", "alike",
    // 34-44
    "alive", "allow", "alone", "along", "alter", "among", "anger", "Angle", "angry", "apart", "apple",
    // 45-55
    "apply", "arena", "argue", "arise", "array", "aside", "asset", "audio", "audit", "avoid", "award",
    // 56-66
    "aware", "badly", "baker", "bases", "basic", "basis", "beach", "began", "begin", "begun", "being",
    // 67-77
    "below", "bench", "billy", "birth", "black", "blame", "blind", "block", "blood", "board", "boost",
    // 78-88
    "booth", "bound", "brain", "brand", "bread", "break", "breed", "brief", "bring", "broad", "broke",
    // 89-99
    "brown", "build", "built", "buyer", "cable", "calif", "carry", "catch", "cause", "chain", "chair",
    // 100-110
    "chart", "chase", "cheap", "check", "chest", "chief", "child", "china", "chose", "civil", "claim",
    // 111-121
    "class", "clean", "clear", "click", "clock", "close", "coach", "coast", "could", "count", "court",
    // 122-132
    "cover", "craft", "crash", "cream", "crime", "cross", "crowd", "crown", "curve", "cycle", "daily",
    // 133-143
    "dance", "dated", "dealt", "death", "debut", "delay", "depth", "doing", "doubt", "dozen", "draft",
    // 144-154
    "drama", "drawn", "dream", "dress", "drill", "drink", "drive", "drove", "dying", "eager", "early",
    // 155-165
    "earth", "eight", "elite", "empty", "enemy", "enjoy", "enter", "entry", "equal", "error", "event",
    // 166-176
    "every", "exact", "exist", "extra", "faith", "false", "fault", "fiber", "field", "fifth", "fifty",
    // 177-187
    "fight", "final", "first", "fixed", "flash", "fleet", "floor", "fluid", "focus", "force", "forth",
    // 188-198
    "forty", "forum", "found", "frame", "frank", "fraud", "fresh", "front", "fruit", "fully", "funny",
    // 199-209
    "giant", "given", "glass", "globe", "going", "grace", "grade", "grand", "grant", "grass", "great",
    // 210-220
    "green", "gross", "group", "grown", "guard", "guess", "guest", "guide", "happy", "harry", "heart",
    // 221-231
    "heavy", "hence", "henry", "horse", "hotel", "house", "human", "ideal", "image", "index", "inner",
    // 232-242
    "input", "union", "unity", "until", "upper", "upset", "urban", "usage", "usual", "valid", "value",
    // 243-253
    "video", "virus", "visit", "vital", "voice", "waste", "watch", "water", "wheel", "where", "which",
    // 254-264
    "while", "white", "whole", "whose", "woman", "women", "world", "worry", "worse", "worst", "worth",
    // 265-275
    "would", "wound", "write", "wrong", "wrote", "yield", "young", "youth", "issue", "japan", "jimmy",
    // 276-286
    "joint", "jones", "judge", "known", "label", "large", "laser", "later", "laugh", "layer", "learn",
    // 287-297
    "lease", "least", "leave", "legal", "level", "lewis", "light", "limit", "links", "lives", "local",
    // 298-308
    "logic", "loose", "lower", "lucky", "lunch", "lying", "magic", "major", "maker", "march", "maria",
    // 309-319
    "match", "maybe", "mayor", "meant", "media", "metal", "might", "minor", "minus", "mixed", "model",
    // 320-330
    "money", "month", "moral", "motor", "mount", "mouse", "mouth", "movie", "music", "needs", "never",
    // 331-341
    "newly", "night", "noise", "north", "noted", "novel", "nurse", "occur", "ocean", "offer", "often",
    // 342-352
    "order", "other", "ought", "paint", "panel", "paper", "party", "peace", "peter", "phase", "phone",
    // 353-363
    "photo", "piece", "pilot", "pitch", "place", "plain", "plane", "plant", "plate", "point", "pound",
    // 364-374
    "power", "press", "price", "pride", "prime", "print", "prior", "prize", "proof", "proud", "prove",
    // 375-385
    "queen", "quick", "quiet", "quite", "radio", "raise", "range", "rapid", "ratio", "reach", "ready",
    // 386-396
    "refer", "right", "rival", "river", "robin", "roger", "roman", "rough", "round", "route", "royal",
    // 397-407
    "rural", "scale", "scene", "scope", "score", "sense", "serve", "seven", "shall", "shape", "share",
    // 408-418
    "sharp", "sheet", "shelf", "shell", "shift", "shirt", "shock", "shoot", "short", "shown", "sight",
    // 419-429
    "since", "sixth", "sixty", "sized", "skill", "sleep", "slide", "small", "smart", "smile", "smith",
    // 430-440
    "smoke", "solid", "solve", "sorry", "sound", "south", "space", "spare", "speak", "speed", "spend",
    // 441-451
    "spent", "split", "spoke", "sport", "staff", "stage", "stake", "stand", "start", "state", "steam",
    // 452-462
    "steel", "stick", "still", "stock", "stone", "stood", "store", "storm", "story", "strip", "stuck",
    // 463-473
    "study", "stuff", "style", "sugar", "suite", "super", "sweet", "table", "taken", "taste", "taxes",
    // 474-484
    "teach", "teeth", "terry", "texas", "thank", "theft", "their", "theme", "there", "these", "thick",
    // 485-495
    "thing", "think", "third", "those", "three", "threw", "throw", "tight", "times", "tired", "title",
    // 496-506
    "today", "topic", "total", "touch", "tough", "tower", "track", "trade", "train", "treat", "trend",
    // 507-517
    "trial", "tried", "tries", "truck", "truly", "trust", "truth", "twice", "under", "undue", "EIND",
};
// clang-format on

void load_word_list(GameState& state) {
    // Never reads past the sentinel, nor stores past the end of the table.
    while (state.word_list_position < embedded_words.size()) {
        // The position moves on before the entry is looked at, so whichever way the loop stops,
        // the entry that stopped it has been consumed. After the sentinel at index 516 the
        // position is 517, the array's size, and another call with that position adds nothing. The
        // position and the count both live in the state, so they have to be reset together for a
        // fresh load.
        const std::string_view entry = embedded_words[state.word_list_position++];
        // The sentinel is matched case and all, and is neither counted nor stored. A full load
        // that starts from position 0 and count 0 therefore ends with a count of 516, if the table
        // has room for that many.
        if (entry == "EIND") break;
        // Tested before the count goes up, so the count stops at word_table_size and that is also
        // the highest slot written.
        if (state.word_count >= static_cast<float>(word_table_size)) break;
        // The count is a single-precision float, which holds whole numbers exactly up to
        // 16,777,216, so adding 1 loses nothing at this size.
        state.word_count += 1;
        // The count has already gone up, so slots are filled from 1: with a count of 0, "poops"
        // goes to slot 1 and slot 0 is left alone. secret_word_index() relies on this by giving 1
        // as its lowest index.
        state.word_table[static_cast<std::size_t>(whole(state.word_count))] = entry;
    }
}

// Maps r from 0 to 1 onto the slots 1 to word_count. With 516 words, r = 0.25 gives 0.25 x 515 + 1
// = 129.75, so slot 130, "curve". Rounding to nearest gives the first and last slots half the span
// of the others: slot 1 needs x below about 1.5, slot 2 takes about 1.5 to 2.5. word_count must be
// at least 1; with 0 the formula becomes 1 - r, which points at no loaded word.
int secret_word_index(float r, float word_count) {
    // The product and sum are exact in double; the one rounding is the store as single.
    const float x =
        static_cast<float>(static_cast<double>(r) * (static_cast<double>(word_count) - 1.0) + 1.0);
    // Rounds the single, not the double: near a halfway point the store can already have moved x
    // onto the half, so rounding the double directly could pick the neighbouring slot.
    return whole(x);
}

// Needs load_word_list() to have run, since both the range of the draw and the table come from the
// state. A word listed twice fills two slots and so comes up about twice as often.
void choose_secret_word(GameState& state, Console& console) {
    const float r = console.random_unit();
    const int index = secret_word_index(r, state.word_count);
    // The table keeps the list's own case, so "Angle" becomes "ANGLE" only here. The cast relies
    // on an index of at least 1, as a negative one would turn into a huge subscript.
    state.secret_word = upper_case(state.word_table[static_cast<std::size_t>(index)]);
}

}  // namespace quimble

// An art file of any content: the import either fails with one line or gives a page
// that survives the picture source and the .BIN export unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "tools/art_import.h"
#include "tools/picture_source.h"

namespace {

using namespace quimble;

// The abort makes the fuzzer record the input as a crash; the message goes out first.
void require(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_art_import: %s\n", what.c_str());
        std::abort();
    }
}

// Empty text fails too, so an error without a reason is caught.
bool one_line(const std::string& text) {
    return !text.empty() && text.find('\n') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SpanBytes file(std::span(data, size));
    for (const char* name : {"art.bin", "art.ans"}) {
        Page page{};
        const ImportResult result = import_art(file, name, page);
        for (const auto& warning : result.warnings)
            require(one_line(warning), "warning: " + warning);
        if (!result.ok) {
            if (!one_line(result.error)) require(false, "error: " + result.error);
            // A refused file is a valid outcome, and the next name still gets its turn.
            continue;
        }
        Page again{};
        std::string error;
        // `require` takes its text by reference, so it prints what compile_picture left in
        // `error`, whichever argument is evaluated first.
        require(compile_picture(decompile_picture(page, name), again, error), error);
        require(again == page, "the picture source changed the page");
        const auto exported = export_bin(page);
        Page back{};
        // Named art.bin even when the page came from art.ans, since these bytes are export_bin's.
        const ImportResult reimport = import_art(SpanBytes(exported), "art.bin", back);
        // Warnings, tolerated on the first import, count as failure here.
        require(reimport.ok && reimport.warnings.empty(), "the export does not import cleanly");
        require(back == page, "the export changed the page");
    }
    return 0;
}
